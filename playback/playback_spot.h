// Where playback stood: the loaded track and its position. Taken before the audio system
// is released for a while (to change the output, say), so that playback can go on from
// there once the system runs again.
#pragma once

#include <string>

namespace playback {

class Player;

struct PlaybackSpot {
    bool loaded = false;  // false: nothing was playing, nothing to go on with
    std::string path;
    double seconds = 0.0;  // the audible position
    bool paused = false;
    bool stopAfterCurrent = false;
};

// PlayerLock held.
PlaybackSpot CapturePlaybackSpot(Player& player);

// PlayerLock held. Plays the current row from the captured position (paused again if it
// was) when the audio system runs, nothing is loaded and the current row is still the same
// file. True when the track plays again.
bool ResumePlaybackSpot(Player& player, const PlaybackSpot& spot);

}  // namespace playback
