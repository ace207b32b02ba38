// Saves the session a few seconds after it changes, so that a crash or a power loss loses
// at most those seconds instead of everything since the start: the settings the main window
// otherwise writes only when it closes (geometry, volume, playback flags, column layout),
// in one atomic replacement of the settings file holding the values that changed, and the
// autosaved playlist when its rows changed, written on a background thread from a copy of
// the rows (taking the copy is all the window waits for).
//
// UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "kit/ini.h"
#include "playlist/background_writer.h"

class SettingsFile;
namespace playlist {
class PlaylistModel;
}

inline constexpr int kAutosaveDelayMs = 3000;

class SessionAutosave : public QObject {
    Q_OBJECT
  public:
    // The current values of the settings to keep saved.
    using EntriesSource = std::function<std::vector<kit::IniEntry>()>;

    struct Options {
        int delayMs = kAutosaveDelayMs;  // quiet time after the last change
        int maxDelayMs = 10000;          // a stream of changes still saves this soon
        int checkPeriodMs = 500;         // how often the settings' values are compared
    };

    // Where the playlist may be written now; empty when it may not be written at all.
    using PathSource = std::function<std::string()>;

    // The values `entries` returns now count as saved. `settings` and `model` must outlive
    // this object.
    SessionAutosave(SettingsFile& settings, EntriesSource entries,
                    const playlist::PlaylistModel& model, PathSource playlistPath, Options options,
                    QObject* parent = nullptr);
    // Waits until a playlist write in progress has landed.
    ~SessionAutosave() override;

    // Saves what changed now, without waiting for the delay.
    void SaveNow();
    // Waits until the playlist writes handed over so far have landed.
    void WaitForWrites() { writer_.Wait(); }
    // The owner stops the comparisons while nothing can change the values (one last
    // comparison is made first) and starts them again when something may.
    void SetChecking(bool on) {
        if (on) {
            if (!check_.isActive()) check_.start(options_.checkPeriodMs);
            return;
        }
        Check();
        check_.stop();
    }

  private:
    void Check();
    void Changed();

    SettingsFile& settings_;
    EntriesSource entries_;
    const playlist::PlaylistModel& model_;
    PathSource playlistPath_;
    Options options_;
    std::vector<kit::IniEntry> saved_;     // the values last written (or found at start)
    std::vector<kit::IniEntry> lastSeen_;  // the values at the last check
    bool playlistChanged_ = false;
    QTimer check_;
    QTimer delay_;
    QElapsedTimer sinceFirstChange_;
    playlist::BackgroundPlaylistWriter writer_;
};
