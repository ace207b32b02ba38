// The PulseAudio output against a private server the test starts: the audio system a first
// start chooses, and the server killed while a track plays, then started again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio_fixtures.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "plugin_environment.h"
#include "private_pulse_server.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_integration::PluginEnvironment;
using playback_integration::PrivatePulseServer;
namespace fixtures = quorvel::fixtures;

template <class Condition>
bool WaitUntil(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PulseServerLoss : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env().loaded());
        if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "pulseaudio is not installed";
        // No PipeWire server of the desktop's may answer in these tests.
        setenv("PIPEWIRE_RUNTIME_DIR", dir_.path().c_str(), 1);
        setenv("PIPEWIRE_REMOTE", "quorvel-test-no-server", 1);
        // Nor a PulseAudio server of the desktop's, found through the runtime folder.
        if (const char* runtime = getenv("XDG_RUNTIME_DIR")) savedRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        env().settings().WriteString("pulse", "sink", "");
    }
    void TearDown() override {
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        unsetenv("PIPEWIRE_REMOTE");
        if (savedRuntime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    }
    static PluginEnvironment& env() { return PluginEnvironment::Get(); }

    // The system a first start with a settings file of its own chooses and stores.
    std::string FirstStartChoice(const std::string& name) {
        SettingsFile settings(dir_.file(name));
        playback::Player player;
        playback::AudioSystem system(player, settings);
        system.Start(nullptr);
        system.Stop();
        return settings.ReadString("preferences", "audio_system_name", "(none)");
    }

    fixtures::TempDir dir_;
    std::string savedRuntime_;
};

TEST_F(PulseServerLoss, FirstStartChoosesPulseAudioOnlyWhenItAnswers) {
    EXPECT_EQ(FirstStartChoice("none.ini"), "ALSA");
    PrivatePulseServer server(dir_.path());
    // A PulseAudio server that does not start is no reason to fail the test.
    if (!getenv("PULSE_SERVER")) GTEST_SKIP() << "the private pulseaudio server did not start";
    EXPECT_EQ(FirstStartChoice("pulse.ini"), "PulseAudio");
}

TEST_F(PulseServerLoss, KilledServerStopsPlaybackOnceAndPlayReconnectsWhenItIsBack) {
    PrivatePulseServer server(dir_.path());
    if (!getenv("PULSE_SERVER")) GTEST_SKIP() << "the private pulseaudio server did not start";
    fixtures::ToneSpec params;
    params.sampleRate = 48000;
    params.frequency = 1000;
    params.seconds = 60;
    const std::string track = dir_.file("tone.flac");
    ASSERT_TRUE(fixtures::WriteFlacTone(track, params));
    SettingsFile& settings = env().settings();
    settings.WriteString("preferences", "audio_system_name", "PulseAudio");

    playback::Player player;
    std::atomic<int> notices{0};
    auto system = std::make_unique<playback::AudioSystem>(player, settings);
    system->SetLostNotifier([&] { notices.fetch_add(1); });
    system->Start(nullptr);
    auto play = [&] {
        PlayerLockGuard lock(PlayerLock());
        player.pathList() = {track};
        player.PlayTrack(0, true);
        return player.isLoaded();
    };
    auto position = [&] {
        PlayerLockGuard lock(PlayerLock());
        return player.GetPlayPosition();
    };
    ASSERT_TRUE(play());
    ASSERT_TRUE(WaitUntil([&] { return position() > 0.5; })) << "nothing played";
    env().ui().messages.clear();

    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return notices.load() > 0; })) << "the loss was not reported";
    // What the main window's posted notice does on the UI thread.
    system->HandleLostOutput(nullptr);
    system->HandleLostOutput(nullptr);
    ASSERT_EQ(env().ui().messages.size(), 1u);
    EXPECT_EQ(env().ui().messages[0].text,
              "The audio output \"PulseAudio\" stopped: the sound server went away.");
    EXPECT_FALSE(system->IsRunning());

    // Play while the server is still away says why, and plays nothing.
    system->RestartAfterLoss(nullptr);
    EXPECT_FALSE(play());
    EXPECT_NE(system->TakeUntoldFailure(), "");

    ASSERT_TRUE(server.Start());
    system->RestartAfterLoss(nullptr);
    ASSERT_TRUE(play()) << "Play did not reconnect to the server that came back";
    EXPECT_TRUE(WaitUntil([&] { return position() > 0.5; })) << "nothing played after the restart";
    system.reset();
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(env().ui().messages.size(), 1u);
    settings.WriteString("preferences", "audio_system_name", "");
}

}  // namespace
