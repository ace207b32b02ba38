// Gapless track changes: the next track is queued behind the current one's last sample,
// becomes current when its first sample is heard, and goes again when what it was chosen
// from changes before that; ReplayGain scales each track's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::Engine;

// What the output played, frame by frame (left values), and which row was current after
// each pump.
struct Listener {
    std::vector<double> left;
    std::vector<int> rowAfterPump;
    std::vector<size_t> framesAfterPump;

    // One decoding cycle, then one output period of `frames`.
    void Step(Engine& engine, int frames = 512) {
        engine.system().RunCycle();
        const std::vector<double> out = engine.output.Pump(frames);
        for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
        engine.system().RunCycle();  // what the output callback's wake-up would run
        PlayerLockGuard lock(PlayerLock());
        rowAfterPump.push_back(engine.player().currentIndex());
        framesAfterPump.push_back(left.size());
    }
};

void Play(Engine& engine, int row) {
    PlayerLockGuard lock(PlayerLock());
    engine.player().PlayTrack(row, true);
}

TEST(Gapless, TracksFollowSampleForSampleAndTheRowChangesWhenTheFirstSampleIsHeard) {
    Engine engine(3, 3000);
    engine.framesByPath[Engine::Path(1)] = 1001;  // not a multiple of any block size
    engine.SetGapless(true);
    engine.Start();
    Play(engine, 0);
    Listener ear;
    for (int i = 0; i < 40 && engine.player().isLoaded(); ++i) ear.Step(engine);

    // 3000 frames of row 0, 1001 of row 1, 3000 of row 2, then silence: no gap, no overlap.
    const std::vector<std::pair<int, size_t>> runs = {{0, 3000}, {1, 1001}, {2, 3000}};
    size_t at = 0;
    for (const auto& [row, frames] : runs) {
        for (size_t f = 0; f < frames; ++f, ++at) {
            ASSERT_EQ(ear.left.at(at), Engine::Level(row)) << "frame " << at;
        }
    }
    for (; at < ear.left.size(); ++at) ASSERT_EQ(ear.left[at], 0.0);
    EXPECT_FALSE(engine.player().isLoaded());  // stopped after the last row

    // Each row became current only once the output had played into it.
    size_t start = 0;
    for (size_t p = 0; p < ear.rowAfterPump.size(); ++p) {
        const int row = ear.rowAfterPump[p];
        if (p > 0 && row != ear.rowAfterPump[p - 1]) {
            const size_t heardTo = ear.framesAfterPump[p];
            EXPECT_EQ(ear.left[heardTo - 1], Engine::Level(row));
            EXPECT_NE(ear.left[start == 0 ? 0 : start - 1], Engine::Level(row));
        }
        start = ear.framesAfterPump[p];
    }
    EXPECT_EQ(engine.log.opened,
              (std::vector<std::string>{Engine::Path(0), Engine::Path(1), Engine::Path(2)}));
}

TEST(Gapless, OrdinaryTrackChangeLeavesSilenceWhenTurnedOff) {
    Engine engine(2, 3000);
    engine.Start();
    Play(engine, 0);
    Listener ear;
    for (int i = 0; i < 40 && engine.player().isLoaded(); ++i) ear.Step(engine);
    size_t firstOfRow1 = 0;
    while (ear.left.at(firstOfRow1) != Engine::Level(1)) ++firstOfRow1;
    EXPECT_GT(firstOfRow1, 3000u);  // the rest of the last period stayed silent
    EXPECT_EQ(ear.left[3000], 0.0);
}

// Changes made after the next track was queued, before it is heard.
struct ChangeCase {
    const char* name;
    void (*change)(playback::Player&);
    int expectedNextRow;       // the row whose level follows; -1: silence
    int expectedChosenRow;      // the file opened after the change, by its row before it; -1 none
};

class GaplessChoiceTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(GaplessChoiceTest, AChangeBeforeTheJoinIsHeardChoosesAgain) {
    Engine engine(4, 3000);
    engine.SetGapless(true);
    engine.Start();
    Play(engine, 0);
    engine.system().RunCycle();
    {
        PlayerLockGuard lock(PlayerLock());
        ASSERT_EQ(engine.player().upcomingPath(), Engine::Path(1));
        GetParam().change(engine.player());
    }
    Listener ear;
    for (int i = 0; i < 40 && engine.player().isLoaded(); ++i) ear.Step(engine);
    ASSERT_GT(ear.left.size(), 3001u);
    EXPECT_EQ(ear.left[2999], Engine::Level(0));
    if (GetParam().expectedNextRow < 0) {
        EXPECT_EQ(ear.left[3000], 0.0);
        EXPECT_FALSE(engine.player().isLoaded());
    } else {
        EXPECT_EQ(ear.left[3000], Engine::Level(GetParam().expectedNextRow));
    }
    const int chosen = GetParam().expectedChosenRow;
    if (chosen < 0) {
        EXPECT_EQ(engine.log.opened.size(), 2u);
    } else {
        EXPECT_EQ(engine.log.opened.at(2), Engine::Path(chosen));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gapless, GaplessChoiceTest,
    testing::Values(
        ChangeCase{"QueuedRow", [](playback::Player& p) { p.playQueue().push_back(Engine::Path(3)); },
                   3, 3},
        ChangeCase{"StopAfterCurrent", [](playback::Player& p) { p.ToggleStopAfterCurrent(); },
                   -1, -1},
        ChangeCase{"RowsReordered",
                   [](playback::Player& p) { std::swap(p.pathList()[1], p.pathList()[2]); }, 1,
                   2}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(Gapless, SeekAndNextDropTheQueuedTrack) {
    Engine engine(3, 3000);
    engine.SetGapless(true);
    engine.Start();
    Play(engine, 0);
    engine.system().RunCycle();
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& player = engine.player();
        ASSERT_EQ(player.upcomingPath(), Engine::Path(1));
        // A seek back into the ended track: it plays again from there, nothing behind it.
        player.SeekTo(1000.0 / playback_test::kRate);
        EXPECT_EQ(player.upcomingPath(), "");
        EXPECT_EQ(engine.log.open, 1);
    }
    Listener ear;
    ear.Step(engine);
    EXPECT_EQ(ear.left.front(), Engine::Level(0));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_NEAR(engine.player().GetPlayPosition(), 1512.0 / playback_test::kRate, 1e-9);
        ASSERT_EQ(engine.player().upcomingPath(), Engine::Path(1));
        engine.player().NextTrack();  // cuts at once
        EXPECT_EQ(engine.player().currentIndex(), 1);
        EXPECT_EQ(engine.player().upcomingPath(), "");
    }
    Listener after;
    after.Step(engine);
    EXPECT_EQ(after.left.front(), Engine::Level(1));
}

TEST(Gapless, PositionCountsOnlyTheCurrentTrack) {
    Engine engine(2, 3000);
    engine.SetGapless(true);
    engine.Start();
    Play(engine, 0);
    Listener ear;
    ear.Step(engine, 1000);
    PlayerLockGuard lock(PlayerLock());
    ASSERT_EQ(engine.player().upcomingPath(), Engine::Path(1));
    EXPECT_NEAR(engine.player().GetPlayPosition(), 1000.0 / playback_test::kRate, 1e-9);
}

TEST(ReplayGain, EachTrackPlaysAtItsGainAcrossAGaplessJoin) {
    Engine engine(2, 3000);
    engine.gains[Engine::Path(0)] = playback::GainInfo{.trackGainDb = -6.0};
    engine.gains[Engine::Path(1)] = playback::GainInfo{.trackGainDb = 20.0, .trackPeak = 0.5};
    engine.Start();
    {
        PlayerLockGuard lock(PlayerLock());
        engine.player().SetPlaybackSettings(
            {.gapless = true, .replayGainMode = playback::ReplayGainMode::kTrack});
    }
    Play(engine, 0);
    Listener ear;
    for (int i = 0; i < 40 && engine.player().isLoaded(); ++i) ear.Step(engine);
    EXPECT_NEAR(ear.left.at(0), Engine::Level(0) * std::pow(10.0, -6.0 / 20), 1e-12);
    EXPECT_NEAR(ear.left.at(2999), Engine::Level(0) * std::pow(10.0, -6.0 / 20), 1e-12);
    // +20 dB would take row 1's 0.02 to 0.2; its peak of 0.5 holds the factor at 2.
    EXPECT_NEAR(ear.left.at(3000), Engine::Level(1) * 2, 1e-12);
}

}  // namespace
