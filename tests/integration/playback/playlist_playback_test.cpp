// Whole playlists of FLAC tones decoded by the real FLAC plugin and played by the engine
// into the real WaveFile output: what was heard, in which order, how loud.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "plugin_environment.h"
#include "wav_reader.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_integration::PluginEnvironment;
namespace fixtures = quorvel::fixtures;

constexpr int kRate = 44100;
constexpr double kWindowSeconds = 0.05;

// The longest stretch of `samples` without silence: the output renders silence until the
// first block has been decoded, and for a moment when a loaded machine starves the player.
// Measuring a tone's amplitude across a dropout would read it as a quieter tone.
std::vector<double> LongestUnbroken(const std::vector<double>& samples, int channels) {
    constexpr size_t kDropoutFrames = 8;
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    auto silent = [&](size_t frame) {
        for (int c = 0; c < channels; ++c)
            if (std::fabs(
                    samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(c)]) >=
                1e-6)
                return false;
        return true;
    };
    size_t bestStart = 0, bestEnd = 0, start = 0, quiet = 0;
    for (size_t frame = 0; frame <= frames; ++frame) {
        const bool end = frame == frames;
        quiet = !end && silent(frame) ? quiet + 1 : 0;
        if (end || quiet == kDropoutFrames) {
            const size_t stop = end ? frame : frame + 1 - kDropoutFrames;
            if (stop > start && stop - start > bestEnd - bestStart)
                bestStart = start, bestEnd = stop;
        }
        if (quiet >= kDropoutFrames) start = frame + 1;
    }
    const auto at = [&](size_t frame) {
        return samples.begin() + static_cast<std::ptrdiff_t>(frame * static_cast<size_t>(channels));
    };
    return {at(bestStart), at(bestEnd)};
}

// Which of `tones` sounds in each 50 ms stretch, collapsed into the order they played in.
std::vector<double> ToneSequence(const std::vector<double>& samples, int channels,
                                 const std::vector<double>& tones) {
    const size_t window = static_cast<size_t>(kWindowSeconds * kRate) * channels;
    std::vector<double> heard;
    double last = 0.0;
    int run = 0;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        const std::vector<double> part(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                       samples.begin() + static_cast<std::ptrdiff_t>(at + window));
        const fixtures::ChannelStats stats = fixtures::AnalyseChannel(part, channels, 0, kRate);
        double tone = 0.0;
        for (double t : tones) {
            if (stats.rms > 0.05 && std::fabs(stats.frequency - t) < t * 0.03) tone = t;
        }
        if (tone == 0.0) continue;
        run = tone == last ? run + 1 : 1;
        last = tone;
        if (run == 3) heard.push_back(tone);  // three windows in a row: the track played
    }
    return heard;
}

class PlaylistPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        PluginEnvironment& env = PluginEnvironment::Get();
        ASSERT_TRUE(env.loaded());
        SettingsFile& settings = env.settings();
        settings.WriteString("preferences", "audio_system_name", "WaveFile");
        settings.WriteString("wavefile", "path", wav_);
        settings.WriteString("wavefile", "sample_rate", std::to_string(kRate));
        settings.WriteString("wavefile", "speed", "8");
        player_ = std::make_unique<playback::Player>();
        system_ = std::make_unique<playback::AudioSystem>(*player_, settings);
    }
    void TearDown() override {
        system_.reset();
        player_.reset();
    }

    std::string Tone(double frequency, double seconds = 0.6) {
        fixtures::ToneSpec params;
        params.sampleRate = kRate;
        params.frequency = frequency;
        params.seconds = seconds;
        params.amplitude = 0.5;
        const std::string path = dir_.file(std::to_string(static_cast<int>(frequency)) + ".flac");
        EXPECT_TRUE(fixtures::WriteFlacTone(path, params));
        PlayerLockGuard lock(PlayerLock());
        player_->pathList().push_back(path);
        return path;
    }

    // Starts the audio system, runs `begin` under the PlayerLock, then waits until playback
    // has stopped by itself (calling `whilePlaying` under the lock on each look) and
    // returns what the WaveFile output wrote.
    std::vector<double> PlayUntilStopped(
        const std::function<void(playback::Player&)>& begin,
        const std::function<void(playback::Player&)>& whilePlaying = nullptr) {
        system_->Start(nullptr);
        EXPECT_TRUE(system_->IsRunning());
        {
            PlayerLockGuard lock(PlayerLock());
            begin(*player_);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (bool playing = true; playing;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            PlayerLockGuard lock(PlayerLock());
            if (whilePlaying) whilePlaying(*player_);
            playing = player_->isLoaded();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "playback did not stop";
                break;
            }
        }
        system_->Stop();
        const quorvel::test_support::WavContent heard =
            quorvel::test_support::ReadWav(wav_, quorvel::test_support::Trailing::kAllowed);
        EXPECT_EQ(heard.channels, 2);
        return std::vector<double>(heard.samples.begin(), heard.samples.end());
    }

    fixtures::TempDir dir_;
    std::string wav_ = dir_.file("out.wav");
    std::unique_ptr<playback::Player> player_;
    std::unique_ptr<playback::AudioSystem> system_;
};

TEST_F(PlaylistPlayback, TwoTracksPlayInOrderThenPlaybackStops) {
    Tone(440);
    Tone(660);

    const std::vector<double> samples =
        PlayUntilStopped([](playback::Player& p) { p.PlayTrack(0, true); });

    EXPECT_EQ(ToneSequence(samples, 2, {440, 660}), (std::vector<double>{440, 660}));
    // Both tracks sound whole: 1.2 s, plus at most the silence between them.
    EXPECT_GE(samples.size() / 2, static_cast<size_t>(1.2 * kRate));
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(player_->currentIndex(), 1);
}

TEST_F(PlaylistPlayback, MinusSixDecibelsHalvesAmplitude) {
    Tone(440);

    const std::vector<double> samples = LongestUnbroken(PlayUntilStopped([](playback::Player& p) {
                                                            p.SetVolumeDecibels(-6.0206);
                                                            p.PlayTrack(0, true);
                                                        }),
                                                        2);
    ASSERT_GT(samples.size() / 2, static_cast<size_t>(kRate / 5)) << "a fifth of a second";

    EXPECT_NEAR(fixtures::ToneAmplitude(samples, 2, 0, kRate, 440) / 0.5, 0.5, 0.02);
    EXPECT_NEAR(fixtures::ToneAmplitude(samples, 2, 1, kRate, 440) / 0.5, 0.5, 0.02);
}

TEST_F(PlaylistPlayback, QueuedTrackPlaysNextAndStopAfterCurrentEndsAfterIt) {
    Tone(440);
    Tone(550);
    const std::string third = Tone(660);

    const std::vector<double> samples = PlayUntilStopped([&](playback::Player& p) {
        p.PlayTrack(0, true);
        p.playQueue().push_back(third);
        p.ToggleStopAfterCurrent();
    });

    EXPECT_EQ(ToneSequence(samples, 2, {440, 550, 660}), (std::vector<double>{440, 660}));
}

TEST_F(PlaylistPlayback, RepeatWrapsFromLastRowToFirst) {
    Tone(440, 1.5);
    Tone(660, 1.5);

    const std::vector<double> samples = PlayUntilStopped(
        [](playback::Player& p) {
            p.setRepeatOn(true);
            p.PlayTrack(1, true);
        },
        [](playback::Player& p) {
            // Once the first row plays again, let it be the last.
            if (p.currentIndex() == 0 && p.isLoaded() && !p.stopAfterCurrent()) {
                p.ToggleStopAfterCurrent();
            }
        });

    EXPECT_EQ(ToneSequence(samples, 2, {440, 660}), (std::vector<double>{660, 440}));
}

}  // namespace
