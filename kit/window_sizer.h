// Keeps child windows anchored while their parent is resized: each edge of a child moves by
// its factor times the change of the parent's size since the child was added (0 keeps the
// edge where it was, 1 moves it with the right or bottom edge of the parent).
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace kit {

class WindowSizer {
  public:
    // `parent`'s current size becomes the reference the children's places are kept against.
    void Attach(QWidget* parent);
    // Registers `child` at its current geometry.
    void Add(QWidget* child, double left, double top, double right, double bottom);
    // Places every child for the parent's current size.
    void Layout();

  private:
    struct Item {
        QPointer<QWidget> widget;
        QRect original;
        double left, top, right, bottom;
    };
    QPointer<QWidget> parent_;
    QSize reference_;
    std::vector<Item> items_;
};

}  // namespace kit
