// What the desktop sees of the player: one copy of the playback state, taken under the
// PlayerLock, and the current track's texts from the playlist.
#pragma once

#include <cstdint>
#include <string>

namespace playback {
class Player;
}

namespace desktop {

enum class PlaybackStatus { kStopped, kPlaying, kPaused };

// The names the desktop uses: "Stopped", "Playing", "Paused".
const char* StatusName(PlaybackStatus status);

struct PlayerView {
    PlaybackStatus status = PlaybackStatus::kStopped;
    bool loaded = false;  // a track is open (playing, paused or draining)
    bool repeat = false;
    bool shuffle = false;
    bool muted = false;
    double decibels = 0.0;
    double positionSeconds = 0.0;  // 0 unless loaded
    double lengthSeconds = 0.0;    // 0 unless loaded
    int rowCount = 0;
    int currentRow = 0;
    int queued = 0;
    // The track the player is on: the open one, else the current row's; empty when the
    // playlist is empty and nothing is open.
    std::string path;
    // The row whose path is `path` (the current row), or -1 when the open track is not in
    // the playlist (a queued path that was removed).
    int trackRow = -1;

    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const { return rowCount > 0 || loaded; }
    bool canSeek() const { return loaded && lengthSeconds > 0.0; }
};

// Copies the state under the PlayerLock. Reads the audible position, as the transport panel
// does. UI thread.
PlayerView ReadPlayerView(playback::Player& player);

// The texts the desktop shows for a track.
struct TrackTexts {
    std::string title;
    std::string artist;
    std::string album;
    bool operator==(const TrackTexts&) const = default;
};

}  // namespace desktop
