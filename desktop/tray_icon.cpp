/*
 * Puts the player in the system tray: menu items forward command ids through the borrowed links,
 * the tooltip is built from the current track, and clicks and wheel turns become commands or a
 * window toggle. The constructor wires the menu, the activation signal and an event filter on the
 * icon. Activate and Wheel are public, so they can also be driven without a tray event. Each link
 * is checked for being set before it is called.
 */
#include "desktop/tray_icon.h"

#include <QWheelEvent>

#include "resources/resource_ids.h"

namespace desktop {

namespace {

constexpr int kWheelNotch = 120;  // QWheelEvent's units for one notch of a mouse wheel

}  // namespace

TrayIcon::TrayIcon(TrayLinks links, const QIcon& icon)
    : links_(std::move(links)), menu_(std::make_unique<QMenu>()), icon_(icon) {
    // Each item captures its own id, and the order of these calls is the menu's order.
    AddCommand("Play", res::kCmdPlay);
    AddCommand("Pause", res::kCmdPause);
    AddCommand("Stop", res::kCmdStop);
    AddCommand("Previous", res::kCmdPrevious);
    AddCommand("Next", res::kCmdNext);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Show/Hide")), &QAction::triggered, this, [this] {
        if (links_.toggleWindow) links_.toggleWindow();
    });
    menu_->addSeparator();
    AddCommand("Exit", res::kCmdExit);
    icon_.setContextMenu(menu_.get());
    // An empty track gives the program-name tooltip until a real track is set.
    SetTrack({});
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { Activate(reason); });
    // Lets eventFilter see the wheel events that are sent to the icon object.
    icon_.installEventFilter(this);
}

TrayIcon::~TrayIcon() {
    icon_.removeEventFilter(this);
    icon_.hide();
}

void TrayIcon::AddCommand(const char* text, int id) {
    connect(menu_->addAction(QString::fromLatin1(text)), &QAction::triggered, this, [this, id] {
        if (links_.command) links_.command(id);
    });
}

void TrayIcon::SetShown(bool shown) {
    // The icon stays hidden when no tray is available, whatever is asked.
    icon_.setVisible(shown && QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::SetTrack(const TrackTexts& texts) {
    QString title = QString::fromStdString(texts.title);
    const QString artist = QString::fromStdString(texts.artist);
    // Title "Song" with artist "Band" gives "Song - Band"; an empty title gives "Band"; when both
    // are empty the tooltip is the program's name.
    if (title.isEmpty())
        title = artist;
    else if (!artist.isEmpty())
        title += QStringLiteral(" - ") + artist;
    icon_.setToolTip(title.isEmpty() ? QStringLiteral("Quorvel") : title);
}

void TrayIcon::Activate(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        // A second click soon after the first comes as a double click: each one toggles.
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            if (links_.toggleWindow) links_.toggleWindow();
            return;
        case QSystemTrayIcon::MiddleClick:
            // Pause toggles the pause of an open track; with none open only Play sounds.
            if (links_.command)
                links_.command(links_.trackLoaded && links_.trackLoaded() ? res::kCmdPause
                                                                          : res::kCmdPlay);
            return;
        default:
            return;  // the context menu opens by itself
    }
}

void TrayIcon::Wheel(int angleDelta) {
    // The remainder carries over between calls. Touchpad steps of 40 reach 120 on the third,
    // giving one VolumeUp and a rest of 0. A delta of 300 gives two VolumeUps and keeps 60, and a
    // turn the other way uses up that rest first.
    wheelRest_ += angleDelta;
    while (wheelRest_ >= kWheelNotch) {
        wheelRest_ -= kWheelNotch;
        if (links_.command) links_.command(res::kCmdVolumeUp);
    }
    while (wheelRest_ <= -kWheelNotch) {
        wheelRest_ += kWheelNotch;
        if (links_.command) links_.command(res::kCmdVolumeDown);
    }
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &icon_ && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // A vertical turn wins; a horizontal-only scroll is used instead, and the event is
        // consumed either way.
        Wheel(delta.y() != 0 ? delta.y() : delta.x());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace desktop
