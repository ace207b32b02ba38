// Plugins must not throw, but one that does must not end the decoding thread or the
// program: the failing track ends, and playback goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::OutputState;
using playback_test::PumpedOutput;
using playback_test::ScriptedSource;
using playback_test::SourceLog;
using playback_test::TempSettings;

class ThrowingSource : public quorvel::PcmSource {
  public:
    int channelCount() override { return 2; }
    double length() override { return 1.0; }
    double position() override { return 0.0; }
    void seek(double) override {}
    int read(double*, int) override { throw std::runtime_error("decoder failed"); }
};

// Paths starting with "/throw-read" give a source whose reads throw; "/throw-open" makes
// the factory itself throw; the rest play 3000 frames.
struct Tracks {
    SourceLog log;
    quorvel::PcmSource* Open(const char* path) {
        const std::string p = path;
        if (p.rfind("/throw-open", 0) == 0) throw std::runtime_error("factory failed");
        if (p.rfind("/throw-read", 0) == 0) return new ThrowingSource;
        return new ScriptedSource(log, 3000, 0.25);
    }
};

TEST(ThrowingSource, ReadThatThrowsEndsTheTrackAndTheNextOnePlays) {
    TempSettings settings;
    Tracks tracks;
    OutputState output;
    playback::Player player(
        playback::PlayerOptions{[&tracks](const char* path) { return tracks.Open(path); }, {}});
    playback::AudioSystem system(
        player, settings.file(),
        playback::AudioSystemOptions{
            [&output](const char*) -> quorvel::AudioOutput* { return new PumpedOutput(output); },
            playback::AudioThreadMode::kManual});
    system.Start(nullptr);
    PlayerLockGuard lock(PlayerLock());
    player.pathList() = {"/throw-read.flac", "/b.flac"};
    player.SetPlaybackSettings(playback::PlaybackSettings{.gapless = false});
    player.PlayTrack(0, true);

    // The read fails, nothing is buffered, so the same cycle opens the next track.
    EXPECT_NO_THROW(system.RunCycle());
    EXPECT_EQ(player.currentIndex(), 1);
    system.RunCycle();
    EXPECT_GT(player.sampleFifo().byteCount(), 0);
}

TEST(ThrowingSource, DecodingThreadOutlivesAFactoryThatThrowsAtATrackChange) {
    TempSettings settings;
    Tracks tracks;
    OutputState output;
    playback::Player player(
        playback::PlayerOptions{[&tracks](const char* path) { return tracks.Open(path); }, {}});
    playback::AudioSystem system(
        player, settings.file(),
        playback::AudioSystemOptions{
            [&output](const char*) -> quorvel::AudioOutput* { return new PumpedOutput(output); },
            playback::AudioThreadMode::kOwnThread});
    system.Start(nullptr);
    {
        PlayerLockGuard lock(PlayerLock());
        // The first track ends at once, so the thread itself opens the second one.
        player.pathList() = {"/throw-read.flac", "/throw-open.flac", "/c.flac"};
        player.PlayTrack(0, true);
    }
    // Wait (bounded) until the thread has reached the track whose factory throws.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        {
            PlayerLockGuard lock(PlayerLock());
            if (player.currentIndex() == 1 && !player.isLoaded()) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the thread never got there";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        PlayerLockGuard lock(PlayerLock());
        player.PlayTrack(2, true);
    }
    // A thread still alive fills the FIFO for the new track.
    for (;;) {
        {
            PlayerLockGuard lock(PlayerLock());
            if (player.sampleFifo().byteCount() > 0) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the decoding thread is gone";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    system.Stop();
}

}  // namespace
