// Virtual windows: light controls that live inside one real window (the host) and are
// painted together into one back buffer. A tree of them is rooted in a plain virtual window
// that covers the host's client area; the host hands it the mouse and paints it with a
// VirtualWindowPainter.
//
// Coordinates: a window's position is in its parent's coordinates (the root's in the
// host's). Mouse handlers receive points in the same coordinates as the window's position,
// so `GetPosition().contains(pt)` tells whether the point is over the window.
//
// Ownership: a parent does not own its children; whoever creates a control deletes it, after
// removing it from its parent. Threads: user-interface thread only.
#pragma once

#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <vector>

namespace kit {

class VirtualWindowPainter;

class VirtualWindow {
  public:
    VirtualWindow() = default;
    VirtualWindow(const VirtualWindow&) = delete;
    VirtualWindow& operator=(const VirtualWindow&) = delete;
    virtual ~VirtualWindow();

    virtual const char* GetType() const { return "vwnd_unknown"; }

    int GetID() const { return id_; }
    void SetID(int id) { id_ = id; }
    const QRect& GetPosition() const { return position_; }
    // Moves or resizes the window; both the old and the new place are repainted.
    void SetPosition(const QRect& position);
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);

    // Root only: the real window that shows the tree, and the painter of its back buffer.
    void SetRealParent(QWidget* host, VirtualWindowPainter* painter);
    // The host of the tree this window belongs to, or null.
    QWidget* GetRealParent() const;

    // Appends `child` (painted after, and so above, the earlier ones).
    void AddChild(VirtualWindow* child);
    // Detaches every child without deleting it.
    void RemoveAllChildren();
    VirtualWindow* GetParent() const { return parent_; }
    const std::vector<VirtualWindow*>& GetChildren() const { return children_; }

    // Asks the host to repaint the whole window, or `local` (window coordinates) of it.
    void RequestRedraw();
    void RequestRedraw(const QRect& local);

    // Paints the window and then its visible children. `origin` is the window's top-left in
    // the painter's coordinates; `clip` (same coordinates) is the part that needs painting.
    void PaintTree(QPainter& painter, QPoint origin, const QRect& clip);

    // Mouse input. A press that returns a positive value makes this window receive the rest
    // of the gesture (moves and the release) even outside it. The defaults of a plain
    // window hand the input to the child under the point.
    virtual int OnMouseDown(QPoint pt);
    virtual bool OnMouseDblClick(QPoint pt);
    virtual void OnMouseMove(QPoint pt);
    virtual void OnMouseUp(QPoint pt);
    // The mouse has left the window (hover ends).
    virtual void OnMouseLeave();

  protected:
    // Draws this window alone into `rect` (its place in the painter's coordinates).
    virtual void OnPaint(QPainter& /*painter*/, const QRect& /*rect*/) {}

  private:
    VirtualWindow* ChildAt(QPoint local) const;

    int id_ = 0;
    QRect position_;
    bool visible_ = true;
    VirtualWindow* parent_ = nullptr;
    std::vector<VirtualWindow*> children_;
    VirtualWindow* captured_ = nullptr;  // child that took the current gesture
    VirtualWindow* hovered_ = nullptr;   // child under the mouse
    QPointer<QWidget> host_;
    VirtualWindowPainter* painter_ = nullptr;
};

// The back buffer of a host: what changed is painted into it once, and every paint of the
// host copies from it. The buffer follows the host's size and device pixel ratio, so images
// drawn at twice their size stay sharp on a 200 % screen.
class VirtualWindowPainter {
  public:
    // Marks `rect` (host coordinates) to be repainted at the next Paint.
    void Invalidate(const QRect& rect) { invalid_ += rect; }
    // Repaints the invalid part of the tree of `root` over `background` into the buffer,
    // then copies the part of the buffer that `target` may paint (its clip) to it.
    void Paint(QPainter& target, QWidget& host, VirtualWindow& root, QRgb background);
    const QImage& buffer() const { return buffer_; }
    // What waits to be repainted, in host coordinates.
    const QRegion& pending() const { return invalid_; }

  private:
    QImage buffer_;
    QRegion invalid_;
};

}  // namespace kit
