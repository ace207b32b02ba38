// The player on the desktop's session bus as "org.mpris.MediaPlayer2.quorvel": the media
// keys, the desktop's sound menu and tools such as playerctl see its state and drive it.
//
// Every call runs the command the menu runs for it (Play, Pause, Next, ... by command id);
// what has no menu command (a seek by any offset, a volume) calls the same Player
// operation under the PlayerLock that the menu's nearest command calls. Out-of-range
// values get the treatment the desktop's media-player interface prescribes: a volume
// below 0 is 0, a seek before the start goes to 0, a position outside the track or for a
// track that is no longer current is ignored, NaN is ignored.
//
// The state is looked at whenever the main window says something may have changed (an
// event that may change it, or a change it saw while a track plays: the track, the state,
// the volume); every change is announced with PropertiesChanged, and a seek, made through
// the bus or noticed as a jump of the position, with Seeked. Nothing is polled.
//
// Threads: UI thread only; the bus delivers calls there. Ownership: the links are borrowed
// and must stay callable while the service lives; `player` returns null once the main
// window is gone, after which calls do nothing.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/player_view.h"

namespace playback {
class Player;
}

namespace desktop {

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.quorvel";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kNoTrackId[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

struct MprisLinks {
    // The Player, or null once the main window is gone.
    std::function<playback::Player*()> player;
    // Runs a main-window command id, as choosing its menu item does.
    std::function<void(int id)> command;
    // Brings the main window to the user (the forwarded "show" command).
    std::function<void()> raise;
    // Makes sure the audio system runs before a command that should sound: the player
    // releases it while idle in the background, and a media key should still play.
    std::function<void()> wakeAudio;
    // The texts of playlist row `row` (title, artist, album as the list shows them).
    std::function<TrackTexts(int row)> rowTexts;
    // Adds a file to the end of the playlist and plays it (nothing when it is no audio file
    // the plugins open).
    std::function<void(const std::string& path)> openFile;
    // Hands the main window the call that says "something may have changed" (null when the
    // service goes).
    std::function<void(std::function<void()> notice)> follow;
};

class MprisService : public QObject {
    Q_OBJECT
  public:
    // Connects to the session bus, exports the two interfaces and takes the name (or, when
    // another player holds it, "org.mpris.MediaPlayer2.quorvel.instance<pid>"). Null when
    // there is no session bus or nothing could be registered: the player then runs without.
    static std::unique_ptr<MprisService> Start(MprisLinks links);
    ~MprisService() override;

    // The bus name taken.
    const QString& serviceName() const { return serviceName_; }

    // --- org.mpris.MediaPlayer2 ---
    void Raise();
    void Quit();

    // --- org.mpris.MediaPlayer2.Player: methods ---
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offsetMicroseconds);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionMicroseconds);
    void OpenUri(const QString& uri);

    // --- properties (read fresh on every Get) ---
    QString playbackStatus();
    QString loopStatus();
    void setLoopStatus(const QString& status);
    bool shuffle();
    void setShuffle(bool on);
    double volume();
    void setVolume(double volume);
    void setRate(double rate);
    QVariantMap metadata();
    qlonglong position();
    bool canGoNext();
    bool canGoPrevious();
    bool canPlay();
    bool canPause();
    bool canSeek();

  signals:
    // Relayed by the Player interface's adaptor.
    void Seeked(qlonglong positionMicroseconds);

  private:
    MprisService(MprisLinks links, QDBusConnection bus);
    bool Register();
    // A view of the player; false (and a stopped view) once the main window is gone.
    bool Read(PlayerView& view);
    // Runs `id` when the main window is still there.
    void Command(int id);
    void WakeAudio();
    // Compares the state with what was announced and announces the differences. Also keeps
    // the track id up to date.
    void Refresh();
    // Refreshes soon, once however many calls come in before.
    void RefreshSoon();
    void UpdateTrackId(const PlayerView& view);
    // Announces a seek made here and takes its target as the new reference.
    void AnnounceSeek(double seconds);
    // Announces a position that moved other than by playing (a seek from the menu).
    void NoticeJumps(const PlayerView& view);
    QVariantMap Metadata(const PlayerView& view);
    QVariantMap PlayerProperties(const PlayerView& view);

    MprisLinks links_;
    QDBusConnection bus_;
    QString serviceName_;
    QTimer refreshSoon_;
    // The current track's id: a new one whenever the player moves to another file or opens
    // a file anew.
    QString trackId_ = kNoTrackId;
    uint64_t trackNumber_ = 0;
    std::string trackPath_;
    bool trackLoaded_ = false;
    // The state at the last look, against which NoticeJumps measures.
    PlaybackStatus lastStatus_ = PlaybackStatus::kStopped;
    QString lastTrackId_;
    double lastPosition_ = 0.0;
    std::chrono::steady_clock::time_point lastPositionTime_;
    // The cover file of `coverTrack_`, looked for once per track.
    std::string coverTrack_;
    std::string cover_;
    // What was announced last, property by property.
    QVariantMap announced_;
};

}  // namespace desktop
