// Track sequencing: which row becomes current and what sounds after each transport command
// and at the end of a track.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::Engine;

// kTrackEnd calls no transport method; it lets the track play out through Engine::PlayOut, so the
// engine advances by itself.
enum class Action { kPlay, kNext, kPrevious, kTrackEnd };

// kCases fills these fields by position: name, rows, current, loaded, repeat, shuffle, queue,
// action, then the three expectations.
struct SequencingCase {
    const char* name;
    int rows;
    int current;
    bool loaded;  // the current row is playing before the action
    bool repeat = false;
    bool shuffle = false;
    std::vector<int> queue = {};  // rows whose paths are queued, oldest first
    Action action = Action::kNext;
    int expectedIndex = 0;
    int expectedPlaying = -1;  // row whose track is loaded afterwards; -1 = nothing
    // Counted from the snapshot taken after setup, so the PlayTrack that loads the current row
    // does not count; 0 means the loaded source was kept, not reopened.
    int expectedOpens = 0;     // files opened by the action
};

// The first row reads as 4 rows with row 1 playing; Next makes row 2 current, plays row 2 and
// opens one file.
const SequencingCase kCases[] = {
    {"NextWhilePlayingPlaysFollowingRow", 4, 1, true, false, false, {}, Action::kNext, 2, 2, 1},
    {"NextOnLastRowWithoutRepeatChangesNothing",
     3,
     2,
     true,
     false,
     false,
     {},
     Action::kNext,
     2,
     2,
     0},
    {"NextOnLastRowWithRepeatWrapsToFirst", 3, 2, true, true, false, {}, Action::kNext, 0, 0, 1},
    {"PreviousOnFirstRowWithRepeatWrapsToLast",
     3,
     0,
     true,
     true,
     false,
     {},
     Action::kPrevious,
     2,
     2,
     1},
    {"PreviousOnFirstRowWithoutRepeatChangesNothing",
     3,
     0,
     true,
     false,
     false,
     {},
     Action::kPrevious,
     0,
     0,
     0},
    {"NextWithNothingLoadedOnlyMovesCurrentRow",
     3,
     0,
     false,
     false,
     false,
     {},
     Action::kNext,
     1,
     -1,
     0},
    {"NextWithQueuePlaysQueueHeadEvenWithShuffle",
     5,
     0,
     true,
     false,
     true,
     {3, 1},
     Action::kNext,
     3,
     3,
     1},
    {"NextWithQueueAndNothingLoadedDoesNothing",
     5,
     0,
     false,
     false,
     false,
     {3},
     Action::kNext,
     0,
     -1,
     0},
    {"PlayWhilePlayingRestartsCurrentTrack", 3, 1, true, false, false, {}, Action::kPlay, 1, 1, 1},
    {"PlayWhilePlayingWithQueueStartsQueueHead",
     3,
     0,
     true,
     false,
     false,
     {2},
     Action::kPlay,
     2,
     2,
     1},
    {"PlayWithNothingLoadedStartsCurrentRow",
     3,
     2,
     false,
     false,
     false,
     {},
     Action::kPlay,
     2,
     2,
     1},
    {"TrackEndPlaysFollowingRow", 3, 0, true, false, false, {}, Action::kTrackEnd, 1, 1, 1},
    {"TrackEndOnLastRowWithoutRepeatStops",
     3,
     2,
     true,
     false,
     false,
     {},
     Action::kTrackEnd,
     2,
     -1,
     0},
    {"TrackEndOnLastRowWithRepeatWrapsToFirst",
     3,
     2,
     true,
     true,
     false,
     {},
     Action::kTrackEnd,
     0,
     0,
     1},
    {"TrackEndPlaysQueueHeadBeforeFollowingRow",
     4,
     0,
     true,
     true,
     true,
     {2},
     Action::kTrackEnd,
     2,
     2,
     1},
    {"TrackEndWithShuffleAndOneRowPlaysItAgain",
     1,
     0,
     true,
     false,
     true,
     {},
     Action::kTrackEnd,
     0,
     0,
     1},
};

// Each kCases entry runs as its own test, named by its name field through the generator passed to
// INSTANTIATE_TEST_SUITE_P.
class SequencingTest : public ::testing::TestWithParam<SequencingCase> {};

TEST_P(SequencingTest, MovesToExpectedRowAndPlaysExpectedTrack) {
    const SequencingCase& c = GetParam();
    Engine engine(c.rows);
    engine.Start();
    playback::Player& player = engine.player();
    // The lock stays held across setup, the action and the checks, including the decoding cycles
    // that PlayOut drives by hand.
    PlayerLockGuard lock(PlayerLock());
    player.setRepeatOn(c.repeat);
    player.setShuffleOn(c.shuffle);
    // The queue is filled only after the setup PlayTrack, because a play with a queued path starts
    // the queue head rather than the current row.
    player.SetCurrentTrack(c.current);
    if (c.loaded) player.PlayTrack(-1, true);
    for (int row : c.queue) player.playQueue().push_back(Engine::Path(row));
    const size_t opensBefore = engine.log.opened.size();

    switch (c.action) {
        case Action::kPlay:
            player.PlayTrack(-1, true);
            break;
        case Action::kNext:
            player.NextTrack();
            break;
        case Action::kPrevious:
            player.PreviousTrack();
            break;
        case Action::kTrackEnd:
            // PlayOut returns as soon as another file is opened or the player unloads, so it
            // covers exactly one track end.
            engine.PlayOut();
            break;
    }

    EXPECT_EQ(player.currentIndex(), c.expectedIndex);
    EXPECT_EQ(static_cast<int>(engine.log.opened.size() - opensBefore), c.expectedOpens);
    if (c.expectedPlaying < 0) {
        EXPECT_FALSE(player.isLoaded());
    } else {
        ASSERT_TRUE(player.isLoaded());
        EXPECT_EQ(player.currentPath(), Engine::Path(c.expectedPlaying));
    }
    // log.open counts ScriptedSources still alive; more than one means a replaced source was never
    // destroyed.
    EXPECT_LE(engine.log.open, 1) << "an old source was not closed";
}

INSTANTIATE_TEST_SUITE_P(Player, SequencingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// While paused, PlayTrack(5) resumes the loaded row 1 instead of opening row 5, though row 5
// becomes current; the single open is the first PlayTrack.
TEST(PlayerSequencing, PlayWhilePausedResumesLoadedTrackButMovesCurrentRow) {
    Engine engine(6);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(1, true);
    player.TogglePause();
    ASSERT_TRUE(player.paused());

    player.PlayTrack(5, true);

    EXPECT_FALSE(player.paused());
    EXPECT_EQ(player.currentIndex(), 5);
    EXPECT_EQ(player.currentPath(), Engine::Path(1));
    EXPECT_EQ(engine.log.opened.size(), 1u);
}

// Rows 1 and 3 share a path; the queued path is matched to the lower row, 1, even though row 3 was
// current, and the head is popped.
TEST(PlayerSequencing, QueuedPathListedTwiceMakesFirstRowCurrent) {
    Engine engine(3);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.pathList().push_back(Engine::Path(1));  // row 3 repeats row 1
    player.SetCurrentTrack(3);
    player.playQueue().push_back(Engine::Path(1));

    player.PlayTrack(-1, true);

    EXPECT_EQ(player.currentIndex(), 1);
    EXPECT_TRUE(player.playQueue().empty());
}

// QueueHeadIndex reports 0 for a path outside the list, yet playing it leaves current row 2
// untouched.
TEST(PlayerSequencing, QueuedPathNotInPlaylistPlaysAndKeepsCurrentRow) {
    Engine engine(3);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.SetCurrentTrack(2);
    player.playQueue().push_back("/elsewhere/x.flac");
    EXPECT_EQ(player.QueueHeadIndex(), 0);

    player.PlayTrack(-1, true);

    EXPECT_TRUE(player.isLoaded());
    EXPECT_EQ(player.currentPath(), "/elsewhere/x.flac");
    EXPECT_EQ(player.currentIndex(), 2);
}

// Open refuses row 1, so the track end after row 0 passes on to row 2; the refusal is counted once
// and its path kept for reporting.
TEST(PlayerSequencing, UnopenableRowReachedAtTrackEndIsPassedOverAndTold) {
    Engine engine(4);
    engine.unopenable = {Engine::Path(1)};
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);

    engine.PlayOut();

    EXPECT_TRUE(player.isLoaded());
    EXPECT_EQ(player.currentIndex(), 2);
    EXPECT_EQ(player.currentPath(), Engine::Path(2));
    EXPECT_EQ(player.openFailures(), 1u);
    EXPECT_EQ(player.lastOpenFailure(), Engine::Path(1));
}

// The refused head is dropped and the next queued path plays; its row 2 becomes current and both
// entries leave the queue.
TEST(PlayerSequencing, UnopenableQueuedPathIsDroppedAndTheNextQueuedPlays) {
    Engine engine(3);
    engine.unopenable = {"/gone.flac"};
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.playQueue() = {"/gone.flac", Engine::Path(2)};

    player.PlayTrack(-1, true);

    EXPECT_TRUE(player.isLoaded());
    EXPECT_EQ(player.currentIndex(), 2);
    EXPECT_TRUE(player.playQueue().empty());
    EXPECT_EQ(player.lastOpenFailure(), "/gone.flac");
}

// Starting from row 1 with every path refused, each of the three rows is tried once before
// playback gives up.
TEST(PlayerSequencing, WhenNoRowOpensPlaybackStopsAfterOneRoundOfTheList) {
    Engine engine(3);
    engine.unopenable = {Engine::Path(0), Engine::Path(1), Engine::Path(2)};
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());

    player.PlayTrack(1, true);

    EXPECT_FALSE(player.isLoaded());
    EXPECT_EQ(player.openFailures(), 3u);
}

// With the flag set, queued paths still play at each track end and the flag survives them; the end
// after the last queued path stops playback and clears it. The three opens are row 0, Path(3) and
// Path(4), and row 4 stays current.
TEST(PlayerSequencing, StopAfterCurrentPlaysRemainingQueueThenStops) {
    Engine engine(5);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.playQueue() = {Engine::Path(3), Engine::Path(4)};
    player.ToggleStopAfterCurrent();

    engine.PlayOut();
    EXPECT_EQ(player.currentPath(), Engine::Path(3));
    EXPECT_TRUE(player.stopAfterCurrent());
    engine.PlayOut();
    EXPECT_EQ(player.currentPath(), Engine::Path(4));
    engine.PlayOut();

    EXPECT_FALSE(player.isLoaded());
    EXPECT_FALSE(player.stopAfterCurrent());
    EXPECT_EQ(player.currentIndex(), 4);
    EXPECT_EQ(engine.log.opened.size(), 3u);
}

TEST(PlayerSequencing, ManualPlayClearsStopAfterCurrent) {
    Engine engine(3);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.ToggleStopAfterCurrent();
    player.PlayTrack(0, true);
    EXPECT_FALSE(player.stopAfterCurrent());
}

// On an empty list the current row 4 points at nothing: PlayTrack loads nothing and never starts
// the output, and NextTrack puts the row back to 0.
TEST(PlayerSequencing, EmptyPlaylistPlayStopsAndNextResetsCurrentRow) {
    Engine engine(0);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.setCurrentIndex(4);
    player.PlayTrack(-1, true);
    EXPECT_FALSE(player.isLoaded());
    EXPECT_EQ(engine.output.started, 0);
    player.NextTrack();
    EXPECT_EQ(player.currentIndex(), 0);
}

// Set before Start, so the output factory returns nullptr and no output exists; each transport
// call then leaves the player unloaded on row 0 with no file opened.
TEST(PlayerSequencing, WithoutAudioSystemTransportDoesNothing) {
    Engine engine(3);
    engine.missingSystem = true;
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(1, true);
    player.NextTrack();
    player.TogglePause();
    EXPECT_FALSE(player.isLoaded());
    EXPECT_EQ(player.currentIndex(), 0);
    EXPECT_TRUE(engine.log.opened.empty());
}

// Stopping while paused unloads and unpauses, stops the output and destroys the source, but keeps
// row 2 and its path for a later play.
TEST(PlayerSequencing, StopKeepsCurrentRowAndPathAndClearsPause) {
    Engine engine(3);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(2, true);
    player.TogglePause();
    player.StopPlayback();
    EXPECT_FALSE(player.isLoaded());
    EXPECT_FALSE(player.paused());
    EXPECT_FALSE(engine.output.running);
    EXPECT_EQ(player.currentIndex(), 2);
    EXPECT_EQ(player.currentPath(), Engine::Path(2));
    EXPECT_EQ(engine.log.open, 0);
}

// The engine is not started; an index of 3 on three rows, or -1, resets the row to 0, while
// currentPath keeps the last valid row's path, Path(2).
TEST(PlayerSequencing, SetCurrentTrackOutOfRangeMakesFirstRowCurrent) {
    Engine engine(3);
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.SetCurrentTrack(2);
    player.SetCurrentTrack(3);
    EXPECT_EQ(player.currentIndex(), 0);
    EXPECT_EQ(player.currentPath(), Engine::Path(2));
    player.SetCurrentTrack(-1);
    EXPECT_EQ(player.currentIndex(), 0);
}

// RemoveLastQueued and ClearPlayQueue are called with no guard in scope; removing from the
// then-empty queue leaves it empty.
TEST(PlayerQueue, RemoveLastAndClearTakeTheLockThemselves) {
    Engine engine(3);
    playback::Player& player = engine.player();
    {
        PlayerLockGuard lock(PlayerLock());
        player.playQueue() = {"a", "b", "c"};
    }
    player.RemoveLastQueued();
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(player.playQueue(), (playback::PlayQueue{"a", "b"}));
    }
    player.ClearPlayQueue();
    player.RemoveLastQueued();
    PlayerLockGuard lock(PlayerLock());
    EXPECT_TRUE(player.playQueue().empty());
}

// For n = 0 every draw must be 0; 400 draws are enough to expect each value from 0 to n at least
// once.
TEST(PlayerShuffle, RandomBelowOrEqualStaysInRangeAndReachesEveryValue) {
    Engine engine;
    playback::Player& player = engine.player();
    for (uint32_t n : {0u, 1u, 4u, 6u}) {
        std::vector<int> seen(n + 1, 0);
        for (int i = 0; i < 400; ++i) {
            const uint32_t v = player.RandomBelowOrEqual(n);
            ASSERT_LE(v, n);
            ++seen[v];
        }
        for (uint32_t v = 0; v <= n; ++v) EXPECT_GT(seen[v], 0) << "n=" << n << " v=" << v;
    }
}

// The player's generator is seeded with 5489, mt19937's default seed, and replayed by a reference
// generator with the same seed.
TEST(PlayerShuffle, RandomBelowOrEqualMasksGeneratorOutputs) {
    Engine engine;
    playback::Player& player = engine.player();
    player.random().seed(5489u);
    std::mt19937 reference(5489u);
    // n = 5 gives the mask 7: draws of 6 or 7 are skipped.
    uint32_t expected;
    // The loop repeats the player's rejection: each attempt uses one generator output, and
    // attempts repeat until the masked value is at most 5, so the results match only if
    // RandomBelowOrEqual uses its draws the same way.
    do {
        expected = static_cast<uint32_t>(reference()) & 7u;
    } while (expected > 5u);
    EXPECT_EQ(player.RandomBelowOrEqual(5), expected);
}

}  // namespace
