// Notices what can change the state the main window shows while nothing plays: input, a
// window shown, hidden, activated or minimised, a call from another thread or from the bus,
// a forwarded message. The window's refresh timers sleep while nothing plays and nothing
// happens, and such an event wakes them; an idle program then makes no wake-ups at all.
//
// Threads: UI thread only (it filters the application's events).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>

namespace app {

// True for an event after which what the program shows may change.
inline bool IsActivityEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::ApplicationStateChange:
        case QEvent::MetaCall:  // workers, the bus and sockets reach the UI thread this way
        case QEvent::SockAct:
        case QEvent::Close:
            return true;
        default:
            return type >= QEvent::User;
    }
}

class ActivityWatch : public QObject {
  public:
    // `onActivity` runs on every such event, before the event is handled.
    explicit ActivityWatch(std::function<void()> onActivity) : onActivity_(std::move(onActivity)) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~ActivityWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    ActivityWatch(const ActivityWatch&) = delete;
    ActivityWatch& operator=(const ActivityWatch&) = delete;

    // Whether such an event came since the last call.
    bool TakeSeen() {
        const bool seen = seen_;
        seen_ = false;
        return seen;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsActivityEvent(event->type())) {
            seen_ = true;
            if (onActivity_) onActivity_();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> onActivity_;
    bool seen_ = false;
};

}  // namespace app
