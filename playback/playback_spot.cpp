/*
 * Records the loaded track, its audible position and its pause and stop-after-current flags, then
 * later replays that same row, seeking and restoring both flags, only when nothing is loaded and
 * the audio system runs.
 */
#include "playback/playback_spot.h"

#include "playback/player.h"

namespace playback {

PlaybackSpot CapturePlaybackSpot(Player& player) {
    PlaybackSpot spot;
    if (!player.isLoaded()) return spot;
    spot.loaded = true;
    spot.path = player.currentPath();
    spot.seconds = player.GetPlayPosition();
    spot.paused = player.paused();
    spot.stopAfterCurrent = player.stopAfterCurrent();
    return spot;
}

bool ResumePlaybackSpot(Player& player, const PlaybackSpot& spot) {
    if (!spot.loaded || player.isLoaded() || !player.AudioSystemRunning()) return false;
    const int row = player.currentIndex();
    const PathList& paths = player.pathList();
    // The playlist may have changed meanwhile: only the same file goes on.
    if (row < 0 || static_cast<size_t>(row) >= paths.size() || paths[row] != spot.path)
        return false;
    player.PlayTrack(row, true);
    // PlayTrack returns without loading anything when the output is not open or no file opens.
    if (!player.isLoaded()) return false;
    if (spot.seconds > 0.0) player.SeekTo(spot.seconds);
    if (spot.stopAfterCurrent) player.ToggleStopAfterCurrent();
    if (spot.paused) player.TogglePause();
    return true;
}

}  // namespace playback
