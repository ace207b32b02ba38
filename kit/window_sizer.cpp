/*
 * Moves each registered child's edges by its factor times the parent's size change since Attach,
 * clamping width and height at zero. Attach clears earlier children, so Add must follow it.
 */
#include "kit/window_sizer.h"

#include <cmath>

namespace kit {

void WindowSizer::Attach(QWidget* parent) {
    parent_ = parent;
    reference_ = parent ? parent->size() : QSize();
    items_.clear();
}

void WindowSizer::Add(QWidget* child, double left, double top, double right, double bottom) {
    if (child) items_.push_back({child, child->geometry(), left, top, right, bottom});
}

void WindowSizer::Layout() {
    if (!parent_) return;
    int dx = parent_->width() - reference_.width();
    int dy = parent_->height() - reference_.height();
    for (const Item& item : items_) {
        // A deleted child leaves its QPointer null and is skipped.
        if (!item.widget) continue;
        // Example: factors 0, 0, 1, 0 with the parent 100 pixels wider keep the left edge and move
        // the right one 100 further, widening the child by 100.
        int l = item.original.left() + static_cast<int>(std::lround(item.left * dx));
        int t = item.original.top() + static_cast<int>(std::lround(item.top * dy));
        int r = item.original.left() + item.original.width() +
                static_cast<int>(std::lround(item.right * dx));
        int b = item.original.top() + item.original.height() +
                static_cast<int>(std::lround(item.bottom * dy));
        item.widget->setGeometry(l, t, r > l ? r - l : 0, b > t ? b - t : 0);
    }
}

}  // namespace kit
