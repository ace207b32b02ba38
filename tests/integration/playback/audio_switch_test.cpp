// Changing the output while a track plays, as the preferences window does: the playing
// spot is taken, the audio system is released, another output is chosen and the system
// starts again, and the track goes on from the same spot. The real WaveFile, Null and ALSA
// outputs (ALSA's "null" device, when ALSA has one) with the real decoding thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "audio_fixtures.h"
#include "playback/audio_system.h"
#include "playback/playback_spot.h"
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

// The names of this process's threads now, sorted.
std::vector<std::string> Threads() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One second of sound after the silence an output renders until the first block arrives.
std::vector<double> FirstSecondOfSound(const std::vector<float>& samples) {
    size_t start = 0;
    while (start < samples.size() && std::fabs(samples[start]) < 1e-3f) ++start;
    start -= start % 2;
    const size_t count = std::min<size_t>(samples.size() - start, 2 * kRate);
    return {samples.begin() + static_cast<long>(start),
            samples.begin() + static_cast<long>(start + count)};
}

class AudioSwitch : public ::testing::Test {
  protected:
    void SetUp() override {
        PluginEnvironment& env = PluginEnvironment::Get();
        ASSERT_TRUE(env.loaded());
        SettingsFile& settings = env.settings();
        settings.WriteString("wavefile", "path", wav_);
        for (const char* section : {"wavefile", "null_output"}) {
            settings.WriteString(section, "sample_rate", std::to_string(kRate));
            settings.WriteString(section, "speed", "1");
        }
        settings.WriteString("alsa", "device", "null");
        fixtures::ToneSpec tone;
        tone.sampleRate = kRate;
        tone.frequency = 440;
        tone.seconds = 12;
        ASSERT_TRUE(fixtures::WriteFlacTone(track_, tone));
        player_ = std::make_unique<playback::Player>();
        system_ = std::make_unique<playback::AudioSystem>(*player_, settings);
        PlayerLockGuard lock(PlayerLock());
        player_->pathList() = {dir_.file("before.flac"), track_};
    }
    void TearDown() override {
        system_.reset();
        player_.reset();
    }

    double Position() {
        PlayerLockGuard lock(PlayerLock());
        return player_->isLoaded() ? player_->GetPlayPosition() : -1.0;
    }
    // Waits until the track has been heard past `seconds`; false if it stopped first.
    bool HearPast(double seconds) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < guard) {
            const double now = Position();
            if (now < 0) return false;
            if (now > seconds) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Starts the system with output `name`; false when it did not open (a message said so).
    bool StartWith(const char* name) {
        PluginEnvironment& env = PluginEnvironment::Get();
        env.settings().WriteString("preferences", "audio_system_name", name);
        const size_t messages = env.ui().messages.size();
        system_->Start(nullptr);
        return system_->IsRunning() && env.ui().messages.size() == messages;
    }

    fixtures::TempDir dir_;
    std::string wav_ = dir_.file("heard.wav");
    std::string track_ = dir_.file("tone.flac");
    std::unique_ptr<playback::Player> player_;
    std::unique_ptr<playback::AudioSystem> system_;
};

TEST_F(AudioSwitch, OutputsChangeWhileATrackPlaysAndPlaybackGoesOnWhereItWas) {
    // Libraries (and a sanitizer) may start threads of their own for good at the first use:
    // one start and stop first, so that only the audio system's threads are counted.
    ASSERT_TRUE(StartWith("WaveFile"));
    system_->Stop();
    const std::vector<std::string> threadsBefore = Threads();
    ASSERT_TRUE(StartWith("WaveFile"));
    {
        PlayerLockGuard lock(PlayerLock());
        player_->PlayTrack(1, true);
    }
    ASSERT_TRUE(HearPast(0.3));

    int switches = 0;
    for (const char* name : {"Null", "ALSA", "WaveFile"}) {
        playback::PlaybackSpot spot;
        {
            PlayerLockGuard lock(PlayerLock());
            spot = playback::CapturePlaybackSpot(*player_);
        }
        ASSERT_TRUE(spot.loaded) << name;
        system_->Stop();
        ASSERT_FALSE(system_->IsRunning());
        ASSERT_EQ(Position(), -1.0) << "stopping the system ends playback";
        if (!StartWith(name)) {
            // No such device here: the next output takes over from the same spot.
            std::cout << "[   NOTE   ] " << name << " could not open its device here\n";
            system_->Stop();
            ASSERT_TRUE(StartWith("WaveFile")) << name;
        }
        {
            PlayerLockGuard lock(PlayerLock());
            ASSERT_TRUE(playback::ResumePlaybackSpot(*player_, spot)) << name;
            EXPECT_EQ(player_->currentIndex(), 1);
            EXPECT_NEAR(player_->GetPlayPosition(), spot.seconds, 0.05) << name;
        }
        ASSERT_TRUE(HearPast(spot.seconds + 0.2)) << name << ": playback goes on";
        ++switches;
    }
    EXPECT_EQ(switches, 3);

    system_->Stop();
    EXPECT_EQ(Threads(), threadsBefore) << "the decoding and output threads have ended";
    // The last output was WaveFile: what it wrote is the tone, from where it was.
    const quorvel::test_support::WavContent heard =
        quorvel::test_support::ReadWav(wav_, quorvel::test_support::Trailing::kAllowed);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_NEAR(fixtures::AnalyseChannel(FirstSecondOfSound(heard.samples), 2, 0, kRate).frequency,
                440, 5);
}

TEST_F(AudioSwitch, PausedTrackStaysPausedAtItsSpotAfterTheSwitch) {
    ASSERT_TRUE(StartWith("Null"));
    playback::PlaybackSpot spot;
    {
        PlayerLockGuard lock(PlayerLock());
        player_->PlayTrack(1, true);
    }
    ASSERT_TRUE(HearPast(0.2));
    {
        PlayerLockGuard lock(PlayerLock());
        player_->TogglePause();
        spot = playback::CapturePlaybackSpot(*player_);
    }
    system_->Stop();
    // The playlist changed meanwhile: another file on the current row is not resumed.
    {
        PlayerLockGuard lock(PlayerLock());
        player_->pathList()[1] = dir_.file("other.flac");
    }
    ASSERT_TRUE(StartWith("WaveFile"));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_FALSE(playback::ResumePlaybackSpot(*player_, spot));
        EXPECT_FALSE(player_->isLoaded());
        player_->pathList()[1] = track_;
        ASSERT_TRUE(playback::ResumePlaybackSpot(*player_, spot));
        EXPECT_TRUE(player_->paused());
        EXPECT_NEAR(player_->GetPlayPosition(), spot.seconds, 0.05);
    }
}

}  // namespace
