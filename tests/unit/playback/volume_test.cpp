// Volume clamping and muting.
#include <gtest/gtest.h>

#include <cmath>

#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

struct VolumeCase {
    double requested;
    double stored;
};

class SetVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(SetVolumeTest, ClampsToRange) {
    playback::Player player;
    PlayerLockGuard lock(PlayerLock());
    player.SetVolumeDecibels(GetParam().requested);
    EXPECT_EQ(player.volumeDecibels(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Player, SetVolumeTest,
    ::testing::Values(VolumeCase{3.0, 0.0}, VolumeCase{-200.0, -150.0}, VolumeCase{-12.5, -12.5},
                      // Above 0 by the smallest step still counts as above.
                      VolumeCase{1e-300, 0.0},
                      // Within the tolerance below -150 (about 3.3e-14) the value is kept.
                      VolumeCase{-150.00000000000002, -150.00000000000002},
                      VolumeCase{-150.0000000001, -150.0},
                      // Nothing non-finite: a volume no step could change.
                      VolumeCase{INFINITY, 0.0}, VolumeCase{-INFINITY, 0.0}, VolumeCase{NAN, 0.0}));

TEST(PlayerMute, VolumeChangesWhileMutedAreIgnoredAndUnmuteRestores) {
    playback::Player player;
    PlayerLockGuard lock(PlayerLock());
    player.SetVolumeDecibels(-10.0);
    player.ToggleMuted();
    EXPECT_TRUE(player.muted());
    EXPECT_EQ(player.volumeDecibels(), -150.0);

    player.SetVolumeDecibels(player.volumeDecibels() + 2.0);
    EXPECT_EQ(player.volumeDecibels(), -150.0);

    player.ToggleMuted();
    EXPECT_FALSE(player.muted());
    EXPECT_EQ(player.volumeDecibels(), -10.0);
}

TEST(PlayerMute, StartingAtMinusOneFiftyUnmutedThenMuteRestoresZeroDecibels) {
    // A run that quit while muted stores -150 dB; the next run starts unmuted at -150.
    playback::Player player;
    PlayerLockGuard lock(PlayerLock());
    player.SetVolumeDecibels(-150.0);
    player.ToggleMuted();
    EXPECT_FALSE(player.muted());
    EXPECT_EQ(player.volumeDecibels(), 0.0);
}

}  // namespace
