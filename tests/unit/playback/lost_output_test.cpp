// An output whose device goes away, and the audio system a first start chooses.
#include <gtest/gtest.h>

#include <thread>

#include "kit/ui_services.h"
#include "playback/first_audio_system.h"
#include "playback_test_doubles.h"
#include "plugin_host/host_functions.h"
#include "plugin_host/plugin_tables.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::Engine;

class LostOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kit::SetUi(&ui_);
        // The outputs reach the audio system through the host's function table.
        host::RegisterHostFunctions(host::HostEnvironment{});
        lost_ = reinterpret_cast<quorvel::OutputLostFn>(host::GetFunc(quorvel::kOutputLost));
        ASSERT_NE(lost_, nullptr);
    }
    void TearDown() override { kit::SetUi(nullptr); }

    // A running engine playing its first track, counting the notices to the UI thread.
    void StartPlaying(Engine& engine) {
        engine.system().SetLostNotifier([this] { ++notices_; });
        engine.Start();
        PlayerLockGuard lock(PlayerLock());
        engine.player().PlayTrack(0, true);
        engine.system().RunCycle();
        ASSERT_TRUE(engine.player().isLoaded());
    }

    kit::RecordingUiServices ui_;
    quorvel::OutputLostFn lost_ = nullptr;
    std::atomic<int> notices_{0};
};

TEST_F(LostOutputTest, ReportsOfOneLossStopPlaybackAndTellTheUserOnce) {
    Engine engine(2);
    engine.settings().WriteString("preferences", "audio_system_name", "PulseAudio");
    StartPlaying(engine);
    quorvel::AudioOutput* output = engine.system().output();

    // The output's own thread and another of its threads both report the loss.
    std::thread other([&] { lost_(output, "the sound server went away"); });
    other.join();
    lost_(output, "the stream failed");
    EXPECT_EQ(notices_.load(), 1);
    EXPECT_TRUE(engine.system().IsRunning()) << "the UI thread stops it, not the output's";

    engine.system().HandleLostOutput(nullptr);
    engine.system().HandleLostOutput(nullptr);  // a second notice finds nothing left

    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text,
              "The audio output \"PulseAudio\" stopped: the sound server went away.");
    EXPECT_FALSE(engine.system().IsRunning());
    EXPECT_EQ(engine.output.stopped, 1);
    EXPECT_EQ(engine.output.destroyed, 1);
    PlayerLockGuard lock(PlayerLock());
    EXPECT_FALSE(engine.player().isLoaded());
}

TEST_F(LostOutputTest, ReportOfAnotherOutputOrWithoutOneRunningIsIgnored) {
    Engine engine(1);
    lost_(nullptr, "before any output");  // nothing runs yet
    StartPlaying(engine);
    playback_test::OutputState otherState;
    playback_test::PumpedOutput stranger(otherState);
    lost_(&stranger, "a stale output");
    engine.system().HandleLostOutput(nullptr);

    EXPECT_EQ(notices_.load(), 0);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(engine.system().IsRunning());
}

TEST_F(LostOutputTest, PlayAfterTheLossOpensTheOutputAnew) {
    Engine engine(1);
    StartPlaying(engine);
    engine.system().RestartAfterLoss(nullptr);  // no loss: a running system is kept
    EXPECT_EQ(engine.output.created, 1);

    lost_(engine.system().output(), "the device was disconnected.");
    engine.system().HandleLostOutput(nullptr);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text,
              "The audio output \"ALSA\" stopped: the device was disconnected.");

    // Still gone: Play tells why (once), with no second box from the start.
    engine.output.openResult = false;
    engine.system().RestartAfterLoss(nullptr);
    EXPECT_EQ(engine.output.created, 2);
    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(engine.system().TakeUntoldFailure(), "");

    // Back again: the next Play opens it and plays; a Play after that keeps it.
    engine.output.openResult = true;
    engine.system().RestartAfterLoss(nullptr);
    engine.system().RestartAfterLoss(nullptr);
    EXPECT_EQ(engine.output.created, 3);
    EXPECT_EQ(ui_.messages.size(), 1u);
    PlayerLockGuard lock(PlayerLock());
    engine.player().PlayTrack(0, true);
    EXPECT_TRUE(engine.player().isLoaded());
}

TEST_F(LostOutputTest, FirstStartChoosesTheServerThatAnswersAndStoresIt) {
    struct Case {
        std::vector<std::string> answering;
        const char* chosen;
    };
    const Case cases[] = {{{}, "ALSA"},
                          {{"PulseAudio"}, "PulseAudio"},
                          {{"PipeWire"}, "PipeWire"},
                          {{"PulseAudio", "PipeWire"}, "PipeWire"}};
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        Engine engine(1, 3000, playback::AudioThreadMode::kManual, [&](const char* name) {
            asked.push_back(name);
            for (const auto& a : c.answering)
                if (a == name) return true;
            return false;
        });
        engine.Start();
        EXPECT_EQ(engine.settings().ReadString("preferences", "audio_system_name", ""), c.chosen);
        EXPECT_EQ(asked.front(), "PipeWire");

        // Stored: later starts ask nothing and keep it.
        asked.clear();
        engine.Start();
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(engine.settings().ReadString("preferences", "audio_system_name", ""), c.chosen);
    }
}

TEST_F(LostOutputTest, StoredChoiceIsNeverChangedEvenWhenEmpty) {
    for (const char* stored : {"Null", ""}) {
        int asked = 0;
        Engine engine(1, 3000, playback::AudioThreadMode::kManual, [&](const char*) {
            ++asked;
            return true;
        });
        engine.settings().WriteString("preferences", "audio_system_name", stored);
        engine.Start();
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(engine.settings().ReadString("preferences", "audio_system_name", "?"), stored);
    }
}

}  // namespace
