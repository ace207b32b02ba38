// The process-wide re-entrant lock that guards the Player, its PathList, its PlayQueue and
// its TrackClipboard.
//
// Every reader or writer outside the output callback takes it for one copy or one Player
// operation, and never holds it while waiting on a window. Operations may call each other
// while it is held (NextTrack -> PlayTrack -> NextTrack), hence re-entrant. Lock order:
// the PlayerLock before the FifoLock of the SampleFifo.
#pragma once

#include <mutex>

namespace playback {

// Created at static initialisation, lives until exit.
std::recursive_mutex& PlayerLock();

// Usage: `playback::PlayerLockGuard lock(playback::PlayerLock());`
using PlayerLockGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace playback
