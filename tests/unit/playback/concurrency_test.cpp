// The engine's three threads at once: commands on this thread, the decoding thread, and an
// output thread that renders without pause. Run under ThreadSanitizer to find races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::ScriptedSource;
using playback_test::SourceLog;
using playback_test::TempSettings;

// Renders on its own thread as fast as it can, like a device with a tiny buffer.
class SpinningOutput : public quorvel::AudioOutput {
  public:
    explicit SpinningOutput(std::atomic<long>& renders) : renders_(renders) {}
    ~SpinningOutput() override { stop(); }
    bool open() override { return true; }
    void close() override {}
    void start(quorvel::RenderCallback callback, void* context) override {
        quit_ = false;
        running_ = true;
        thread_ = std::thread([this, callback, context] {
            std::vector<double> buffer(256 * 2);
            while (!quit_) {
                callback(context, buffer.data(), static_cast<int>(buffer.size()), 2);
                renders_.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    void stop() override {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        running_ = false;
    }
    bool isRunning() override { return running_; }
    double sampleRate() override { return 8000.0; }

  private:
    std::atomic<long>& renders_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Polls `done` for a long while; a guard against a thread that never wakes, not a timing.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 5000; ++i) {
        {
            PlayerLockGuard lock(PlayerLock());
            if (done()) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(EngineThreads, SleepingDecoderWakesForPlaySeekUnpauseAndTrackEnd) {
    // The output renders only when the test pumps it, so the thread sleeps between steps.
    playback_test::Engine engine(2, 44100 * 3, playback::AudioThreadMode::kOwnThread);
    engine.Start();
    playback::Player& player = engine.player();
    auto full = [&] { return player.isLoaded() && !player.NeedsMoreAudio(); };
    {
        PlayerLockGuard lock(PlayerLock());
        player.PlayTrack(0, true);
    }
    ASSERT_TRUE(Eventually(full)) << "play";

    {
        PlayerLockGuard lock(PlayerLock());
        player.SeekTo(2.5);
        EXPECT_EQ(player.sampleFifo().byteCount(), 0);
    }
    ASSERT_TRUE(Eventually([&] { return player.sampleFifo().byteCount() > 0; })) << "seek";

    {
        PlayerLockGuard lock(PlayerLock());
        player.TogglePause();
        player.SeekTo(0.0);
        player.TogglePause();
    }
    ASSERT_TRUE(Eventually(full)) << "unpause";

    // Draining the FIFO lets the thread read on, and the end of the track brings the next.
    ASSERT_TRUE(Eventually([&] {
        engine.output.Pump(4096);
        return player.currentIndex() == 1 && player.isLoaded();
    })) << "track end";
    // The thread reads the next track on until the output has played half its prebuffer.
    ASSERT_TRUE(Eventually([&] {
        engine.output.Pump(4096);
        return full();
    })) << "next track";
    engine.system().Stop();
}

TEST(EngineThreads, CommandsWhileDecodingAndRenderingLeaveNoSourceBehind) {
    TempSettings settings;
    SourceLog log;
    std::atomic<long> renders{0};
    playback::Player player(playback::PlayerOptions{[&log](const char* path) {
        // Short tracks, so that track ends happen often too.
        return new ScriptedSource(log, 300 + static_cast<int>(path[1]), 0.25);
    }, {}});
    playback::AudioSystem system(
        player, settings.file(),
        playback::AudioSystemOptions{[&renders](const char*) -> quorvel::AudioOutput* {
                                         return new SpinningOutput(renders);
                                     },
                                     playback::AudioThreadMode::kOwnThread});
    {
        PlayerLockGuard lock(PlayerLock());
        for (char c = 'a'; c <= 'h'; ++c) player.pathList().push_back(std::string("/") + c);
        player.setRepeatOn(true);
    }
    system.Start(nullptr);
    ASSERT_TRUE(system.IsRunning());

    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        PlayerLockGuard lock(PlayerLock());
        switch (random() % 9) {
            case 0:
                player.PlayTrack(-1, true);
                break;
            case 1:
                player.NextTrack();
                break;
            case 2:
                player.PreviousTrack();
                break;
            case 3:
                player.TogglePause();
                break;
            case 4:
                player.SeekTo(player.GetPlayPosition() + 0.1);
                break;
            case 5:
                player.SetVolumeDecibels(-static_cast<double>(random() % 40));
                break;
            case 6:
                player.ToggleShuffle();
                break;
            case 7:
                if (random() % 8 == 0) player.StopPlayback();
                break;
            case 8:
                player.playQueue().push_back(player.pathList()[random() % 8]);
                break;
        }
    }
    system.Stop();

    EXPECT_FALSE(player.isLoaded());
    EXPECT_EQ(log.open, 0);
    EXPECT_GT(renders.load(), 0);
}

}  // namespace
