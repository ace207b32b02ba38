/*
 * Builds the desktop's copy of the player's state and answers the navigation questions asked of
 * it. ReadPlayerView takes every field under one hold of the PlayerLock, so status, position and
 * playlist agree with each other; StatusName and the can-go checks then work on that copy alone,
 * without the lock.
 */
#include "desktop/player_view.h"

#include "playback/player.h"
#include "playback/player_lock.h"

namespace desktop {

const char* StatusName(PlaybackStatus status) {
    switch (status) {
        case PlaybackStatus::kPlaying:
            return "Playing";
        case PlaybackStatus::kPaused:
            return "Paused";
        case PlaybackStatus::kStopped:
            break;
    }
    return "Stopped";
}

bool PlayerView::canGoNext() const {
    if (rowCount == 0) return false;
    // A queued track plays next whatever the row.
    if (queued > 0 && loaded) return true;
    // Without shuffle or repeat only a row after the current one allows Next: on row 4 of 5 rows,
    // 5 < 5 is false.
    return shuffle || repeat || currentRow + 1 < rowCount;
}

bool PlayerView::canGoPrevious() const {
    if (rowCount == 0) return false;
    return shuffle || repeat || currentRow > 0;
}

PlayerView ReadPlayerView(playback::Player& player) {
    PlayerView view;
    playback::PlayerLockGuard lock(playback::PlayerLock());
    view.loaded = player.isLoaded();
    // A view with no open track keeps the default kStopped.
    if (view.loaded)
        view.status = player.paused() ? PlaybackStatus::kPaused : PlaybackStatus::kPlaying;
    view.repeat = player.repeatOn();
    view.shuffle = player.shuffleOn();
    view.muted = player.muted();
    view.decibels = player.volumeDecibels();
    if (view.loaded) {
        view.positionSeconds = player.GetPlayPosition();
        view.lengthSeconds = player.lengthSeconds();
    }
    const playback::PathList& paths = player.pathList();
    view.rowCount = static_cast<int>(paths.size());
    view.currentRow = player.currentIndex();
    view.queued = static_cast<int>(player.playQueue().size());
    const bool rowValid = view.currentRow >= 0 && view.currentRow < view.rowCount;
    if (view.loaded) {
        view.path = player.currentPath();
        // trackRow stays -1 when the open track's path differs from the current row's.
        if (rowValid && paths[view.currentRow] == view.path) view.trackRow = view.currentRow;
    } else if (rowValid) {
        view.path = paths[view.currentRow];
        view.trackRow = view.currentRow;
    }
    return view;
}

}  // namespace desktop
