// The player's icon in the desktop panel's tray: the program icon, the current track in
// its tooltip, a click that shows or hides the main window, the middle click for play and
// pause, the wheel for the volume and a menu of the transport commands.
//
// Qt puts the icon on a StatusNotifierItem host when the panel offers one and in the XEmbed
// tray otherwise. Only the XEmbed tray hands the wheel to the icon (as a QEvent::Wheel on the
// QSystemTrayIcon object); the StatusNotifierItem's Scroll call is dropped by Qt 6.4, so there
// the wheel does nothing.
//
// Threads: UI thread only. Ownership: the links are borrowed and must stay callable while
// the icon lives.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "desktop/player_view.h"

namespace desktop {

struct TrayLinks {
    // Runs a main-window command id, as choosing its menu item does.
    std::function<void(int id)> command;
    // True while a track is open (playing or paused): the middle click then pauses or
    // resumes it, else it starts playing.
    std::function<bool()> trackLoaded;
    // Shows the main window when it is hidden or minimised, else hides it.
    std::function<void()> toggleWindow;
};

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    TrayIcon(TrayLinks links, const QIcon& icon);
    ~TrayIcon() override;

    // The icon appears and disappears; it is never shown without a tray.
    void SetShown(bool shown);
    bool shown() const { return icon_.isVisible(); }

    // The tooltip: "title - artist", the one that is known, or the program's name.
    void SetTrack(const TrackTexts& texts);
    QString toolTip() const { return icon_.toolTip(); }

    // The tray's menu, in order: Play, Pause, Stop, Previous, Next, Show/Hide, Exit.
    QMenu& menu() { return *menu_; }

    // What a click on the icon does, by the reason the tray gives.
    void Activate(QSystemTrayIcon::ActivationReason reason);
    // A turn of the wheel over the icon: each notch (120 units) is one VolumeUp or
    // VolumeDown.
    void Wheel(int angleDelta);

    // The icon itself, for the wheel events the XEmbed tray sends it.
    QSystemTrayIcon& icon() { return icon_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddCommand(const char* text, int id);

    TrayLinks links_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon icon_;
    int wheelRest_ = 0;  // the part of a notch turned so far (touchpads send less)
};

}  // namespace desktop
