// The output callback runs on a real-time thread: once blocks circulate between the FIFO
// and its pool, rendering must not allocate. Counts every allocation of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "playback_test_doubles.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::Engine;

TEST(RenderCallback, SteadyStateAllocatesNothing) {
    Engine engine(1, 60 * 44100);
    engine.Start();
    playback::Player& player = engine.player();
    {
        PlayerLockGuard lock(PlayerLock());
        player.PlayTrack(0, true);
    }
    // Odd-sized requests exercise whole-block copies, partial copies and compaction.
    std::vector<double> buffer(1500 * 4);
    auto render = [&](int frames, int channels) {
        playback::Player::RenderCallback(&player, buffer.data(), frames * channels, channels);
    };
    for (int i = 0; i < 200; ++i) {  // fill the pool
        engine.system().RunCycle();
        render(1500, 2);
    }

    long during = 0;
    for (int i = 0; i < 400; ++i) {
        engine.system().RunCycle();
        const long before = allocations.load();
        render(i % 3 == 0 ? 441 : 1500, i % 5 == 0 ? 4 : 2);
        during += allocations.load() - before;
    }

    EXPECT_EQ(during, 0);
    EXPECT_TRUE(player.isLoaded());
}

TEST(AudioThreadCycle, SleepsUntilTheOutputDrainsTheFifoAndRunsAgainAfterATrackChange) {
    Engine engine(2, 3000);
    engine.Start();
    playback::Player& player = engine.player();
    playback::DecoderWake& wake = player.decoderWake();
    PlayerLockGuard lock(PlayerLock());
    uint32_t token = wake.Arm();
    EXPECT_EQ(player.RunAudioCycle(), playback::CycleNext::kSleep) << "nothing loaded";
    player.PlayTrack(0, true);
    EXPECT_NE(wake.Arm(), token) << "a new track wakes the thread";

    // The whole track is buffered (about 93 ms): nothing wakes the thread until the output
    // has played all of it.
    token = wake.Arm();
    EXPECT_EQ(player.RunAudioCycle(), playback::CycleNext::kSleep);
    engine.output.Pump(1024);
    EXPECT_EQ(wake.Arm(), token) << "still audio left of an ended track";
    engine.output.Pump(8192);
    EXPECT_NE(wake.Arm(), token) << "the drained FIFO wakes the thread";
    EXPECT_EQ(player.RunAudioCycle(), playback::CycleNext::kRunAgain);
    EXPECT_EQ(player.currentIndex(), 1);
}

TEST(OutputHints, PauseResumeAndDroppedAudioReachTheOutputButATrackEndDoesNot) {
    Engine engine(3, 44100 * 2);
    engine.Start();
    playback::Player& player = engine.player();
    using Hints = std::vector<std::string>;
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    engine.system().RunCycle();
    EXPECT_EQ(engine.output.hints, Hints{}) << "nothing was dropped yet";

    player.TogglePause();
    player.PlayTrack(-1, true);  // resumes
    player.SeekTo(1.0);
    engine.system().RunCycle();
    player.NextTrack();  // audio of track 0 was queued
    EXPECT_EQ(engine.output.hints, (Hints{"pause", "resume", "discard", "discard"}));

    engine.output.hints.clear();
    engine.PlayOut();  // track 1 ends by itself: its last samples must sound
    EXPECT_EQ(player.currentIndex(), 2);
    EXPECT_EQ(engine.output.hints, Hints{});
}

// The thread sleeps while the output plays the first half of the prebuffer and is woken
// once, as the FIFO falls below half of it; it then reads the prebuffer full again.
TEST(AudioThreadCycle, OutputWakesTheThreadOnceHalfThePrebufferIsPlayed) {
    Engine engine(1, 44100 * 10);  // longer than the prebuffer
    engine.Start();
    playback::Player& player = engine.player();
    playback::DecoderWake& wake = player.decoderWake();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    uint32_t token = wake.Arm();
    EXPECT_EQ(player.RunAudioCycle(), playback::CycleNext::kSleep);
    const int64_t full = player.sampleFifo().byteCount();
    int64_t before = full;
    while (wake.Arm() == token) {
        before = player.sampleFifo().byteCount();
        engine.output.Pump(64);
    }
    // Half the prebuffer's bytes of stereo doubles at the test output's rate.
    const int64_t half = static_cast<int64_t>(playback::kDefaultPrebufferMs * 2 * 8 *
                                              playback_test::kRate / 1000.0) / 2;
    EXPECT_GE(before, half) << "woken while the FIFO held more than half the prebuffer";
    EXPECT_LT(player.sampleFifo().byteCount(), half);
    EXPECT_EQ(player.RunAudioCycle(), playback::CycleNext::kSleep);
    EXPECT_FALSE(player.NeedsMoreAudio()) << "read the prebuffer full again";
}

}  // namespace
