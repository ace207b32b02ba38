/*
 * Implements a tree of child areas drawn inside one Qt widget. Each VirtualWindow holds a
 * rectangle in its parent's coordinates, a visibility flag, and raw pointers to its parent and
 * children; the host widget and painter are read only from the root. Redraw requests climb to the
 * root, translating a local rectangle into host coordinates. Mouse events enter at the root and
 * descend to the topmost visible child under the point; a child that accepted a press receives the
 * following moves and the release. VirtualWindowPainter repaints only invalid rectangles into a
 * cached image, then draws the image.
 */
#include "kit/vwnd.h"

#include <algorithm>
#include <cmath>

namespace kit {

// Children are detached, not deleted. This window then leaves its parent's list and clears the
// parent's capture and hover pointers, so that neither is left pointing at it.
VirtualWindow::~VirtualWindow() {
    RemoveAllChildren();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (parent_->captured_ == this) parent_->captured_ = nullptr;
        if (parent_->hovered_ == this) parent_->hovered_ = nullptr;
    }
}

void VirtualWindow::SetPosition(const QRect& position) {
    if (position == position_) return;
    // The old area is redrawn before the move and the new one after it, so both the place it left
    // and the place it reaches are repainted.
    if (visible_) RequestRedraw();
    position_ = position;
    if (visible_) RequestRedraw();
}

void VirtualWindow::SetVisible(bool visible) {
    if (visible == visible_) return;
    // RequestRedraw does nothing for a hidden window, so hiding asks for the redraw while the
    // window is still visible, and showing asks after the flag is set.
    if (!visible) RequestRedraw();
    visible_ = visible;
    if (visible) RequestRedraw();
}

void VirtualWindow::SetRealParent(QWidget* host, VirtualWindowPainter* painter) {
    host_ = host;
    painter_ = painter;
}

QWidget* VirtualWindow::GetRealParent() const {
    const VirtualWindow* w = this;
    while (w->parent_) w = w->parent_;
    return w->host_;
}

void VirtualWindow::AddChild(VirtualWindow* child) {
    // A window that already has a parent is refused, even when it is added to the same parent
    // again.
    if (!child || child->parent_) return;
    child->parent_ = this;
    // Appended last, so it is painted over earlier siblings and is found first by ChildAt.
    children_.push_back(child);
    child->RequestRedraw();
}

void VirtualWindow::RemoveAllChildren() {
    // Capture and hover pointed at children, so they are cleared with the list.
    for (VirtualWindow* child : children_) child->parent_ = nullptr;
    children_.clear();
    captured_ = nullptr;
    hovered_ = nullptr;
}

void VirtualWindow::RequestRedraw() {
    RequestRedraw(QRect(QPoint(0, 0), position_.size()));
}

void VirtualWindow::RequestRedraw(const QRect& local) {
    // Up to the root, adding each window's place in its parent; the root's place is in the
    // host's coordinates. Nothing inside a hidden window shows.
    QRect r = local;
    const VirtualWindow* w = this;
    for (;;) {
        if (!w->visible_) return;
        // Example: a child at (10,5) inside a root at (100,0) turns local (0,0,20,20) into
        // (110,5,20,20) in host coordinates.
        r.translate(w->position_.topLeft());
        if (!w->parent_) break;
        w = w->parent_;
    }
    if (w->painter_) w->painter_->Invalidate(r);
    if (w->host_) w->host_->update(r);
}

void VirtualWindow::PaintTree(QPainter& painter, QPoint origin, const QRect& clip) {
    QRect rect(origin, position_.size());
    // A subtree is skipped when its window misses the clip, so a child drawn outside its parent's
    // rectangle is skipped too.
    if (!visible_ || !rect.intersects(clip)) return;
    OnPaint(painter, rect);
    for (VirtualWindow* child : children_) {
        child->PaintTree(painter, origin + child->position_.topLeft(), clip);
    }
}

VirtualWindow* VirtualWindow::ChildAt(QPoint local) const {
    // Walks backwards, from topmost to bottom, so overlapping children are hit in paint order.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if ((*it)->visible_ && (*it)->position_.contains(local)) return *it;
    }
    return nullptr;
}

int VirtualWindow::OnMouseDown(QPoint pt) {
    QPoint local = pt - position_.topLeft();
    VirtualWindow* child = ChildAt(local);
    if (!child) return 0;
    int result = child->OnMouseDown(local);
    // Only a positive result captures the child; zero or a negative result does not.
    if (result > 0) captured_ = child;
    return result;
}

bool VirtualWindow::OnMouseDblClick(QPoint pt) {
    QPoint local = pt - position_.topLeft();
    VirtualWindow* child = ChildAt(local);
    return child && child->OnMouseDblClick(local);
}

void VirtualWindow::OnMouseMove(QPoint pt) {
    QPoint local = pt - position_.topLeft();
    // While captured, the child gets every move, even outside its rectangle, and hover is not
    // updated.
    if (captured_) {
        captured_->OnMouseMove(local);
        return;
    }
    VirtualWindow* child = ChildAt(local);
    // The previously hovered child hears the leave before the new one gets the move.
    if (hovered_ && hovered_ != child) hovered_->OnMouseLeave();
    hovered_ = child;
    if (child) child->OnMouseMove(local);
}

void VirtualWindow::OnMouseUp(QPoint pt) {
    QPoint local = pt - position_.topLeft();
    // Without a gesture in progress the release goes to the child under the point.
    VirtualWindow* target = captured_ ? captured_ : ChildAt(local);
    captured_ = nullptr;
    if (target) target->OnMouseUp(local);
}

void VirtualWindow::OnMouseLeave() {
    // Passes the leave down the chain of hovered descendants.
    if (hovered_) hovered_->OnMouseLeave();
    hovered_ = nullptr;
}

void VirtualWindowPainter::Paint(QPainter& target, QWidget& host, VirtualWindow& root,
                                 QRgb background) {
    const qreal ratio = host.devicePixelRatioF();
    // Rounds up: a width of 101 at ratio 1.5 gives 152 pixels.
    const QSize pixels(static_cast<int>(std::ceil(host.width() * ratio)),
                       static_cast<int>(std::ceil(host.height() * ratio)));
    if (buffer_.size() != pixels || buffer_.devicePixelRatio() != ratio) {
        buffer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        buffer_.setDevicePixelRatio(ratio);
        // A new image holds undefined pixels, so the whole host becomes invalid.
        invalid_ = QRegion(host.rect());
    }
    if (!invalid_.isEmpty() && !buffer_.isNull()) {
        QPainter p(&buffer_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rectangle by rectangle, so that a change at one end of the strip does not repaint
        // everything up to the other.
        for (const QRect& r : invalid_) {
            p.setClipRect(r);
            // Filled first, since the tree need not cover every pixel of the rectangle.
            p.fillRect(r, QColor::fromRgb(background));
            // Uses the root's own position as its origin, so a root placed away from (0,0) is
            // drawn at its offset.
            root.PaintTree(p, root.GetPosition().topLeft(), r);
        }
        invalid_ = QRegion();
    }
    target.drawImage(QPoint(0, 0), buffer_);
}

}  // namespace kit
