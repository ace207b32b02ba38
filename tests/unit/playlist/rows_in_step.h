// What every change of the playlist's rows must leave behind: the Player's PathList holds
// each row's "File path" cell, the "#" cells count from 1 and the row keys from 0.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/playlist_model.h"

namespace playlist::testing {

inline void ExpectRowsInStep(const PlaylistModel& m, const playback::Player& player) {
    constexpr int kPath = 16;
    playback::PlayerLockGuard lock(playback::PlayerLock());
    ASSERT_EQ(player.pathList().size(), static_cast<size_t>(m.count()));
    for (int r = 0; r < m.count(); ++r) {
        EXPECT_EQ(player.pathList()[static_cast<size_t>(r)], m.cell(r, kPath)) << r;
        EXPECT_EQ(m.cell(r, 1), std::to_string(r + 1)) << r;
        EXPECT_EQ(m.key(r), r) << r;
    }
}

}  // namespace playlist::testing
