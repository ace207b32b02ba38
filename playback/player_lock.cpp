#include "playback/player_lock.h"

namespace playback {

std::recursive_mutex& PlayerLock() {
    // Constructed on first use, so it is ready for any static initialiser that needs it.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace playback
