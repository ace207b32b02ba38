// The FIFO, the output callback and the play position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback::SampleFifo;
using playback_test::Engine;

// Each value equals its index, so an output sample shows exactly which queued position it came
// from.
std::vector<double> Ramp(int count) {
    std::vector<double> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = i;
    return values;
}

// Plays row 0 and lets the decoding cycle prime the output, then empties the FIFO so that
// a test can queue its own samples.
void StartWithEmptyFifo(playback::Player& player) {
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.RunAudioCycle();
    player.sampleFifo().ClearFifo();
}

TEST(SampleFifo, PartialRequestsPushBackCompactAtHalfAndRecycleLastPiece) {
    Engine engine(1);
    engine.Start();
    playback::Player& player = engine.player();
    SampleFifo& fifo = player.sampleFifo();
    StartWithEmptyFifo(player);
    // The pool size after the clear is taken as the baseline, so the final check sees the emptied
    // block come back rather than a fixed count.
    const int pooled = fifo.PooledBlocks();
    const std::vector<double> ramp = Ramp(4096);
    fifo.Enqueue(ramp.data(), 4096);
    // 4096 doubles of 8 bytes each make 32768 bytes.
    ASSERT_EQ(fifo.byteCount(), 32768);

    // 512 frames of 2 channels are 1024 values or 8192 bytes; they are read from the head block,
    // which stays queued with its read offset moved.
    std::vector<double> out = engine.output.Pump(512);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1023], 1023.0);
    EXPECT_EQ(fifo.HeadReadOffset(), 8192);
    EXPECT_EQ(fifo.byteCount(), 32768 - 8192);

    // A second 8192-byte read puts the offset at 16384, half of the 32768-byte block; the test
    // expects the unread half moved to the front at that point, so the offset is 0 with 16384
    // bytes left.
    out = engine.output.Pump(512);
    EXPECT_EQ(out[0], 1024.0);
    EXPECT_EQ(fifo.HeadReadOffset(), 0) << "compacted once half had been read";
    EXPECT_EQ(fifo.byteCount(), 16384);

    // After the third pump one block still holds 8192 bytes. The fourth pump reads through value
    // 4095, and the emptied block returns to the pool.
    engine.output.Pump(512);
    EXPECT_EQ(fifo.QueuedBlocks(), 1);
    out = engine.output.Pump(512);
    EXPECT_EQ(out[1023], 4095.0);
    EXPECT_EQ(fifo.QueuedBlocks(), 0);
    EXPECT_EQ(fifo.PooledBlocks(), pooled) << "the used-up block went back to the pool";
    EXPECT_EQ(fifo.byteCount(), 0);
}

// ClearFifo puts all three queued blocks into the pool. The next Enqueue takes one of them (3 to
// 2) instead of growing the pool.
TEST(SampleFifo, PooledBlocksAreReusedWithoutGrowingThePool) {
    SampleFifo fifo;
    const std::vector<double> ramp = Ramp(4096);
    for (int i = 0; i < 3; ++i) fifo.Enqueue(ramp.data(), 4096);
    fifo.ClearFifo();
    EXPECT_EQ(fifo.PooledBlocks(), 3);
    EXPECT_EQ(fifo.byteCount(), 0);
    fifo.Enqueue(ramp.data(), 4096);
    EXPECT_EQ(fifo.PooledBlocks(), 2);
    EXPECT_EQ(fifo.QueuedBlocks(), 1);
    // Dequeue takes the block's 32768 unread bytes out of byteCount although the block still holds
    // them; PushFront adds them back.
    playback::SampleBlock* block = fifo.Dequeue();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->RemainingBytes(), 32768);
    EXPECT_EQ(fifo.byteCount(), 0);
    fifo.PushFront(block);
    EXPECT_EQ(fifo.byteCount(), 32768);
}

// 100 values are queued but 1024 are requested: the callback copies the 100 and fills the
// remaining 924 with zeros.
TEST(RenderCallback, DryFifoLeavesRestOfRequestSilent) {
    Engine engine(1);
    engine.Start();
    StartWithEmptyFifo(engine.player());
    const std::vector<double> ramp = Ramp(100);
    engine.player().sampleFifo().Enqueue(ramp.data(), 100);

    const std::vector<double> out = engine.output.Pump(512);

    EXPECT_EQ(out[99], 99.0);
    for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0) << i;
}

// With four channels requested, the first two carry the source's left and right (level and -level)
// and the other two stay 0.
TEST(RenderCallback, FourChannelsGetAudioOnlyInFirstTwo) {
    Engine engine(1);
    engine.Start();
    {
        PlayerLockGuard lock(PlayerLock());
        engine.player().PlayTrack(0, true);
        engine.player().RunAudioCycle();
    }
    const std::vector<double> out = engine.output.Pump(3000, 4);
    const double level = Engine::Level(0);
    for (size_t f = 0; f < 3000; ++f) {
        ASSERT_EQ(out[4 * f], level) << f;
        ASSERT_EQ(out[4 * f + 1], -level) << f;
        ASSERT_EQ(out[4 * f + 2], 0.0) << f;
        ASSERT_EQ(out[4 * f + 3], 0.0) << f;
    }
}

// A track just started or seeked is heard only once the decoding cycle has filled its
// first prebuffer: samples that arrive earlier wait, so a busy machine delays the start
// instead of cutting holes between the first blocks.
TEST(RenderCallback, NewTrackAndSeekWaitForTheFirstPrebuffer) {
    // The track is 10 s long, so the cycles here never reach its end. The loop runs once for a new
    // track and once for a seek.
    Engine engine(1, 10 * 44100);
    engine.Start();
    playback::Player& player = engine.player();
    const std::vector<double> ramp = Ramp(100);
    for (const bool seek : {false, true}) {
        {
            PlayerLockGuard lock(PlayerLock());
            if (seek) {
                player.SeekTo(1.0);
            } else {
                player.PlayTrack(0, true);
            }
        }
        player.sampleFifo().Enqueue(ramp.data(), 100);
        std::vector<double> out = engine.output.Pump(512);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0) << "seek " << seek;
        // The 100 held values are still queued: 100 doubles are 800 bytes, and the output played
        // only silence.
        EXPECT_EQ(player.sampleFifo().byteCount(), 800) << "seek " << seek;

        // The cycle fills the prebuffer behind the held ramp. The next pump then plays 0..99
        // first, then source frames: value 100 is a left sample at level, and value 1023 is frame
        // 511's right at -level.
        engine.system().RunCycle();
        out = engine.output.Pump(512);
        EXPECT_EQ(out[99], 99.0) << "seek " << seek;
        EXPECT_EQ(out[100], Engine::Level(0)) << "seek " << seek;
        EXPECT_EQ(out[1023], -Engine::Level(0)) << "seek " << seek;
    }
}

// Each case maps a volume in decibels to the linear factor expected, 10^(dB/20): 0 dB gives
// exactly 1, -6.0206 dB about 0.5, and -150 dB 10^-7.5, about 3.1623e-8.
struct VolumeFactorCase {
    double decibels;
    double factor;
    double tolerance;
};

class RenderVolumeTest : public ::testing::TestWithParam<VolumeFactorCase> {};

TEST_P(RenderVolumeTest, ScalesEverySample) {
    Engine engine(1);
    engine.Start();
    {
        PlayerLockGuard lock(PlayerLock());
        engine.player().SetVolumeDecibels(GetParam().decibels);
        engine.player().PlayTrack(0, true);
        engine.player().RunAudioCycle();
    }
    const std::vector<double> out = engine.output.Pump(1000);
    const double level = Engine::Level(0);
    for (size_t f = 0; f < 1000; ++f) {
        // Dividing by level and by -level checks the same factor on both channels.
        ASSERT_NEAR(out[2 * f] / level, GetParam().factor, GetParam().tolerance);
        ASSERT_NEAR(out[2 * f + 1] / -level, GetParam().factor, GetParam().tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Player, RenderVolumeTest,
                         ::testing::Values(VolumeFactorCase{0.0, 1.0, 0.0},
                                           VolumeFactorCase{-6.0206, 0.5, 1e-5},
                                           VolumeFactorCase{-150.0, 3.1623e-8, 1e-12}));

// While paused, the output gets silence, the FIFO keeps its bytes and the cycle reads nothing;
// after unpausing, the first frame plays at the track's level.
TEST(RenderCallback, PausedRendersSilenceAndKeepsFifoForResume) {
    Engine engine(1);
    engine.Start();
    playback::Player& player = engine.player();
    {
        PlayerLockGuard lock(PlayerLock());
        player.PlayTrack(0, true);
        player.RunAudioCycle();
        player.TogglePause();
    }
    const int32_t buffered = player.sampleFifo().byteCount();
    const int reads = engine.source()->reads;

    const std::vector<double> out = engine.output.Pump(512);
    engine.system().RunCycle();

    for (double v : out) ASSERT_EQ(v, 0.0);
    EXPECT_EQ(player.sampleFifo().byteCount(), buffered);
    EXPECT_EQ(engine.source()->reads, reads) << "nothing is decoded while paused";
    {
        PlayerLockGuard lock(PlayerLock());
        player.TogglePause();
    }
    EXPECT_EQ(engine.output.Pump(512)[0], Engine::Level(0));
}

// Blocks are 2048 frames: 25 make 51200 frames, about 1161 ms at 44100 Hz, and 26 make 53248,
// about 1207 ms. Each block is 2048 × 2 channels × 8 bytes = 32768 bytes, and the second cycle
// reads nothing more.
TEST(AudioThreadCycle, ReadsAboutPrebufferAheadThenStops) {
    Engine engine(1, 10 * 44100);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.RunAudioCycle();
    // 26 blocks of 2048 frames are the first to reach 1200 ms at 44100 Hz.
    EXPECT_EQ(engine.source()->reads, 26);
    EXPECT_EQ(player.sampleFifo().byteCount(), 26 * 32768);
    player.RunAudioCycle();
    EXPECT_EQ(engine.source()->reads, 26);
}

// The 3000-frame track is read whole in one cycle, which sets endOfStream, but the current row
// stays 0 while the FIFO still holds its samples.
TEST(AudioThreadCycle, TrackChangesOnlyAfterFifoDrained) {
    Engine engine(2, 3000);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.RunAudioCycle();
    ASSERT_TRUE(player.endOfStream());
    EXPECT_EQ(player.currentIndex(), 0) << "still draining";

    // 3000 frames arrive as two blocks of 2048 (the second padded with silence).
    const std::vector<double> out = engine.output.Pump(4096);
    EXPECT_EQ(out[2 * 2999], Engine::Level(0)) << "the last samples play";
    // With the FIFO drained, this cycle moves to row 1 and clears endOfStream. Row 1 is read only
    // on the following cycle, whose first frame plays at row 1's level.
    player.RunAudioCycle();

    EXPECT_EQ(player.currentIndex(), 1);
    EXPECT_FALSE(player.endOfStream());
    EXPECT_EQ(player.sampleFifo().byteCount(), 0) << "the next track is read a cycle later";
    player.RunAudioCycle();
    EXPECT_EQ(engine.output.Pump(1)[0], Engine::Level(1));
}

// The source is pinned at 10 s, and 1.2 s of stereo (105840 values) is queued; the play position
// subtracts the buffered time, giving 10 - 1.2 = 8.8.
TEST(PlayPosition, SubtractsBufferedTimeFromSourcePosition) {
    Engine engine(1, 60 * 44100);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(player.GetPlayPosition(), 0.0) << "nothing loaded";
    player.PlayTrack(0, true);
    engine.source()->PinPosition(10.0);
    const std::vector<double> buffered(static_cast<size_t>(1.2 * 44100 * 2), 0.0);
    player.sampleFifo().Enqueue(buffered.data(), static_cast<int>(buffered.size()));

    EXPECT_NEAR(player.GetPlayPosition(), 8.8, 1e-9);
    EXPECT_NEAR(player.positionSeconds(), 8.8, 1e-9);
}

// The seek empties the FIFO and hands -3.0 to the source as given.
TEST(PlayerSeek, SeekEmptiesFifoAndPassesTimeUnclamped) {
    Engine engine(1, 10 * 44100);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.RunAudioCycle();
    player.SeekTo(-3.0);
    EXPECT_EQ(player.sampleFifo().byteCount(), 0);
    EXPECT_EQ(engine.source()->seeks, std::vector<double>{-3.0});
}

// After end of stream, a seek to 0 keeps endOfStream set, and the next cycle moves on to row 1.
TEST(PlayerSeek, SeekAfterEndOfStreamEndsTrackAtOnce) {
    Engine engine(2, 3000);
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.RunAudioCycle();
    ASSERT_TRUE(player.endOfStream());

    player.SeekTo(0.0);
    EXPECT_TRUE(player.endOfStream());
    player.RunAudioCycle();

    EXPECT_EQ(player.currentIndex(), 1);
}

// With an output rate of 0, the cycle reads nothing from the source and the position stays 0.
TEST(RenderCallback, OutputWithoutRateDecodesNothing) {
    Engine engine(1);
    engine.output.rate = 0.0;
    engine.Start();
    playback::Player& player = engine.player();
    PlayerLockGuard lock(PlayerLock());
    player.PlayTrack(0, true);
    player.RunAudioCycle();
    EXPECT_EQ(engine.source()->reads, 0);
    EXPECT_EQ(player.GetPlayPosition(), 0.0);
}

}  // namespace
