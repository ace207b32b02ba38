// Puts the running player in the desktop panel's tray and tells the desktop of each new
// track: the tray icon and the track notifications, wired to the main window's commands,
// its Player and its playlist, and following the [preferences] settings that turn them on.
//
// Threads: UI thread only. Ownership: `state` and `settings` must outlive the link; once
// the main window is gone the link does nothing.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "desktop/track_notifier.h"
#include "desktop/tray_icon.h"

class SettingsFile;
struct MainWindow;

class TrayLink {
  public:
    // `bus` carries the notifications: the session bus in the program (a disconnected one
    // when there is none), a private one in tests.
    TrayLink(MainWindow& state, SettingsFile& settings, QDBusConnection bus);
    ~TrayLink();
    TrayLink(const TrayLink&) = delete;
    TrayLink& operator=(const TrayLink&) = delete;

    desktop::TrayIcon& tray() { return *tray_; }
    desktop::TrackNotifier& notifier() { return *notifier_; }
    // Notes sent so far.
    int notesSent() const { return notesSent_; }

    // Reads the settings again (after the preferences were applied).
    void ReadSettings();
    // The Player's news of a track or pause change.
    void OnTrackChange();

  private:
    void Command(int id);
    void ToggleWindow();
    bool TrackLoaded();
    // True when the close box should hide the window instead of exiting.
    bool HideOnClose() const;
    void ShowNote(const std::string& path, const desktop::TrackTexts& texts);

    MainWindow& state_;
    SettingsFile& settings_;
    std::unique_ptr<desktop::TrayIcon> tray_;
    std::unique_ptr<desktop::TrackNotifier> notifier_;
    bool closeToTray_ = false;
    bool notify_ = false;
    // The track the last change was about; a pause or a resume of it is no new track.
    std::string lastPath_;
    bool lastLoaded_ = false;
    int notesSent_ = 0;
};

// The link on the session bus; the tray works without one.
std::unique_ptr<TrayLink> StartTrayLink(MainWindow& state, SettingsFile& settings);
