// Acquiring and releasing the audio output.
#include <gtest/gtest.h>

#include "kit/ui_services.h"
#include "playback_test_doubles.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::Engine;

// The fixture installs ui_ as the UI services before each test, so any message the audio system
// shows lands in ui_.messages; TearDown clears the pointer again because ui_ is destroyed with the
// fixture and a later test must not reach it.
class AudioSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { kit::SetUi(&ui_); }
    void TearDown() override { kit::SetUi(nullptr); }
    kit::RecordingUiServices ui_;
};

// With the audio system missing, Start is expected to store page 2 under preferences/last_page,
// send exactly one command through the sender, show no message, stay stopped and publish a
// hardware rate of 0.
TEST_F(AudioSystemTest, MissingSystemOpensPreferencesOnAudioPage) {
    Engine engine(2);
    engine.missingSystem = true;
    std::vector<int> commands;
    engine.system().SetCommandSender([&](int id) { commands.push_back(id); });

    engine.Start();

    EXPECT_EQ(engine.settings().ReadInt("preferences", "last_page", 0), 2);
    EXPECT_EQ(commands, std::vector<int>{40214});
    EXPECT_FALSE(engine.system().IsRunning());
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(playback::CurrentHardwareSampleRate(), 0.0);
}

TEST_F(AudioSystemTest, FailedOpenShowsMessageNamingSystemAndStaysRunning) {
    // Two passes: with no stored audio_system_name the message names ALSA, and with "PulseAudio"
    // stored it names that. Each pass builds a fresh Engine and clears the recorded messages, so
    // the count of one belongs to that pass alone.
    for (const std::string name : {"", "PulseAudio"}) {
        Engine engine(1);
        if (!name.empty()) engine.settings().WriteString("preferences", "audio_system_name", name);
        engine.output.openResult = false;
        ui_.messages.clear();

        engine.Start();

        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].text, "Quorvel cannot initialize the audio system: " +
                                            (name.empty() ? std::string("ALSA") : name));
        // After the failed open the system still reports running; only playback is refused.
        EXPECT_TRUE(engine.system().IsRunning());

        // Play stays Stopped, and the reason is there to tell once.
        {
            playback::PlayerLockGuard lock(playback::PlayerLock());
            engine.player().PlayTrack(0, true);
            EXPECT_FALSE(engine.player().isLoaded());
        }
        // TakeUntoldFailure hands the reason out once: the first call returns the failure text and
        // the second returns an empty string.
        EXPECT_NE(engine.system().TakeUntoldFailure().find("could not be initialized"),
                  std::string::npos);
        EXPECT_EQ(engine.system().TakeUntoldFailure(), "");
    }
}

// The published rate is the running output's own rate (48000 here), and it drops back to 0 once
// Stop has run.
TEST_F(AudioSystemTest, RunningSystemPublishesRateUntilStopped) {
    Engine engine(1);
    engine.output.rate = 48000.0;
    engine.Start();
    EXPECT_EQ(playback::CurrentHardwareSampleRate(), 48000.0);
    engine.system().Stop();
    EXPECT_EQ(playback::CurrentHardwareSampleRate(), 0.0);
}

// Stop with a track loaded must stop, close and destroy the output once each, leave no source open
// and empty the FIFO's block pool; afterwards PlayTrack loads nothing.
TEST_F(AudioSystemTest, StopEndsPlaybackThenStopsClosesAndDestroysOutput) {
    Engine engine(1);
    engine.Start();
    {
        PlayerLockGuard lock(PlayerLock());
        engine.player().PlayTrack(0, true);
        engine.player().RunAudioCycle();
    }
    engine.system().Stop();

    EXPECT_FALSE(engine.system().IsRunning());
    EXPECT_EQ(engine.output.stopped, 1);
    EXPECT_EQ(engine.output.closed, 1);
    EXPECT_EQ(engine.output.destroyed, 1);
    EXPECT_EQ(engine.log.open, 0);
    EXPECT_EQ(engine.player().sampleFifo().PooledBlocks(), 0) << "blocks freed";
    PlayerLockGuard lock(PlayerLock());
    engine.player().PlayTrack(0, true);
    EXPECT_FALSE(engine.player().isLoaded()) << "no playback without the audio system";

    // The closed count stays at 1, so the second Stop touches the output no more.
    engine.system().Stop();  // a second stop returns at once
    EXPECT_EQ(engine.output.closed, 1);
}

// With the audio thread unavailable, Start leaves the system stopped but keeps the output it
// created. The next Start closes and destroys that output before creating a second one, and Stop
// destroys the second, which makes two of each.
TEST_F(AudioSystemTest, StartAfterThreadFailureReleasesTheOutputItLeftBehind) {
    Engine engine(1, 3000, playback::AudioThreadMode::kUnavailable);
    engine.Start();
    EXPECT_FALSE(engine.system().IsRunning());
    EXPECT_EQ(engine.output.closed, 0);  // kept until the next start or stop

    engine.Start();  // what the window does when it becomes active again
    EXPECT_EQ(engine.output.created, 2);
    EXPECT_EQ(engine.output.closed, 1);
    EXPECT_EQ(engine.output.destroyed, 1);
    engine.system().Stop();
    EXPECT_EQ(engine.output.destroyed, 2);
}

// A Stop followed by a Start creates a second output, and PlayTrack then loads as before.
TEST_F(AudioSystemTest, RestartCreatesNewOutputAndPlaysAgain) {
    Engine engine(1);
    engine.Start();
    engine.system().Stop();
    engine.Start();
    PlayerLockGuard lock(PlayerLock());
    engine.player().PlayTrack(0, true);
    EXPECT_EQ(engine.output.created, 2);
    EXPECT_TRUE(engine.player().isLoaded());
}

}  // namespace
