// The ALSA output against ALSA's own "null" device and its "file" device (which writes what
// it is given to a file, here raw samples): period and buffer from the settings, the tone
// reaching the file, pause and a seek's drop, and a device that fails mid-track.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "plugin_environment.h"
#include "plugin_host/plugin_host.h"

namespace {

using playback_integration::PluginEnvironment;
using Clock = std::chrono::steady_clock;
namespace fixtures = quorvel::fixtures;

constexpr double kToneHz = 1000.0;
constexpr std::chrono::milliseconds kQuiet{1200};

// Renders a steady tone and counts what the output asks for.
struct ToneSource {
    double rate = 48000.0;
    std::atomic<long> frames{0};
    std::atomic<int> calls{0};
    std::atomic<int> lastCount{0};
    long phase = 0;  // output thread only

    static int Render(void* context, double* buffer, int count, int channels) {
        auto* self = static_cast<ToneSource*>(context);
        for (int f = 0; f < count / channels; ++f, ++self->phase) {
            const double v =
                0.5 * std::sin(2 * std::numbers::pi * kToneHz * self->phase / self->rate);
            for (int c = 0; c < channels; ++c) buffer[f * channels + c] = v;
        }
        self->lastCount.store(count);
        self->frames.fetch_add(count / channels);
        self->calls.fetch_add(1);
        return 0;
    }
};

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto until = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True once `value` has not changed for `quiet`, waiting at most ten seconds.
template <class Read>
bool SettlesWithin(Read value, std::chrono::milliseconds quiet) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        const auto before = value();
        std::this_thread::sleep_for(quiet);
        if (value() == before) return true;
    }
    return false;
}

class AlsaDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/share/alsa/alsa.conf"))
            GTEST_SKIP() << "ALSA's configuration (and with it its devices) is missing";
        ASSERT_TRUE(env().loaded());
    }
    void TearDown() override {
        for (const char* key : {"device", "buffer_ms", "period_ms"})
            env().settings().WriteString("alsa", key, "");
    }
    static PluginEnvironment& env() { return PluginEnvironment::Get(); }

    std::unique_ptr<quorvel::AudioOutput> Open(const std::string& device) {
        env().settings().WriteString("alsa", "device", device);
        std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer("ALSA"));
        if (output && !output->open()) output.reset();
        return output;
    }
    static std::string FileDevice(const std::string& path) { return "file:'" + path + "',raw"; }

    fixtures::TempDir dir_;
};

TEST_F(AlsaDevices, PeriodFollowsTheSettingsWithLargeDefaults) {
    struct Case {
        const char* bufferMs;
        const char* periodMs;
        double expectedPeriodMs;
    };
    const Case cases[] = {{"", "", 100},           // the defaults: 400 ms in 100 ms periods
                          {"200", "50", 50},       // the user's choice
                          {"abc", "-3", 100},      // not numbers: the defaults
                          {"100", "400", 50}};     // a period longer than half the buffer
    for (const Case& c : cases) {
        env().settings().WriteString("alsa", "buffer_ms", c.bufferMs);
        env().settings().WriteString("alsa", "period_ms", c.periodMs);
        auto output = Open("null");
        ASSERT_NE(output, nullptr) << "ALSA's \"null\" device did not open";
        ToneSource tone;
        tone.rate = output->sampleRate();
        output->start(&ToneSource::Render, &tone);
        EXPECT_TRUE(WaitUntil([&] { return tone.calls.load() >= 2; }));
        output->stop();
        const double periodMs = tone.lastCount.load() / 2 * 1000.0 / tone.rate;
        EXPECT_NEAR(periodMs, c.expectedPeriodMs, c.expectedPeriodMs * 0.25)
            << c.bufferMs << " / " << c.periodMs;
        output->close();
    }
}

TEST_F(AlsaDevices, FileDeviceRecordsTheToneAndPauseHoldsTheFlow) {
    const std::string raw = dir_.file("out.raw");
    auto output = Open(FileDevice(raw));
    ASSERT_NE(output, nullptr) << "ALSA's \"file\" device did not open";
    ToneSource tone;
    tone.rate = output->sampleRate();
    output->start(&ToneSource::Render, &tone);
    ASSERT_TRUE(WaitUntil([&] { return tone.frames.load() >= tone.rate; }));

    output->setPaused(true);
    auto recorded = [&] { return std::filesystem::file_size(raw); };
    // Longer than the pauses the output makes on a device that takes audio faster than
    // real time (at most a buffer ahead), so only a paused output stays this quiet.
    ASSERT_TRUE(SettlesWithin([&] { return tone.calls.load(); }, kQuiet))
        << "the output went on asking for audio while paused";
    const auto pausedSize = recorded();
    std::this_thread::sleep_for(kQuiet);
    EXPECT_EQ(recorded(), pausedSize) << "audio reached the device while paused";

    output->setPaused(false);
    const int resumedAt = tone.calls.load();
    EXPECT_TRUE(WaitUntil([&] { return tone.calls.load() > resumedAt + 3; }));
    // A seek drops what the device holds; the flow goes on from the new audio.
    output->discardBuffered();
    const int seekAt = tone.calls.load();
    EXPECT_TRUE(WaitUntil([&] { return tone.calls.load() > seekAt + 3; }));
    output->stop();
    output->close();

    // The file holds float stereo (the device takes the first format offered): the tone.
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> samples(std::filesystem::file_size(raw) / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    ASSERT_GT(samples.size(), static_cast<size_t>(tone.rate));
    const std::vector<double> first(samples.begin(),
                                    samples.begin() + static_cast<long>(tone.rate));
    EXPECT_NEAR(fixtures::ToneAmplitude(first, 2, 0, tone.rate, kToneHz), 0.5, 0.05);
    EXPECT_NEAR(fixtures::ToneAmplitude(first, 2, 1, tone.rate, kToneHz), 0.5, 0.05);
}

// What the host hears from an output whose device went away.
struct LostReports {
    static LostReports* current;
    std::mutex mutex;
    std::vector<std::pair<quorvel::AudioOutput*, std::string>> reports;
    static void Record(quorvel::AudioOutput* output, const char* reason) {
        std::lock_guard lock(current->mutex);
        current->reports.emplace_back(output, reason);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return reports.size();
    }
};
LostReports* LostReports::current = nullptr;

TEST_F(AlsaDevices, DeviceThatFailsMidTrackIsReportedOnceAndTheFlowEnds) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    LostReports lost;
    LostReports::current = &lost;
    host::SetOutputLostHandler(&LostReports::Record);
    // Every write into /dev/full fails: the device breaks as soon as it is written to.
    auto output = Open(FileDevice("/dev/full"));
    ASSERT_NE(output, nullptr);
    ToneSource tone;
    tone.rate = output->sampleRate();
    output->start(&ToneSource::Render, &tone);

    EXPECT_TRUE(WaitUntil([&] { return lost.count() >= 1; })) << "the failure was not reported";
    EXPECT_TRUE(SettlesWithin([&] { return tone.calls.load(); }, kQuiet))
        << "the output went on after reporting the loss";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(lost.count(), 1u);
    EXPECT_EQ(lost.reports[0].first, output.get());
    EXPECT_EQ(lost.reports[0].second, "the device stopped working");
    output->stop();
    EXPECT_FALSE(output->isRunning());
    output->close();
    host::SetOutputLostHandler(nullptr);
}

// The whole way, with the Player: the device fails while a track plays, playback stops,
// the user is told once, and Play after the device is back plays again.
TEST_F(AlsaDevices, LostDeviceStopsPlaybackOnceAndPlayPlaysOnceItIsBack) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    SettingsFile& settings = env().settings();
    settings.WriteString("preferences", "audio_system_name", "ALSA");
    settings.WriteString("alsa", "device", FileDevice("/dev/full"));
    fixtures::ToneSpec params;
    params.sampleRate = 48000;
    params.frequency = kToneHz;
    params.seconds = 30;
    const std::string track = dir_.file("tone.flac");
    ASSERT_TRUE(fixtures::WriteFlacTone(track, params));

    playback::Player player;
    std::atomic<int> notices{0};
    auto system = std::make_unique<playback::AudioSystem>(player, settings);
    system->SetLostNotifier([&] { notices.fetch_add(1); });
    system->Start(nullptr);
    auto play = [&] {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.pathList() = {track};
        player.PlayTrack(0, true);
        return player.isLoaded();
    };
    ASSERT_TRUE(play());
    env().ui().messages.clear();

    // What the main window's posted notice does on the UI thread.
    ASSERT_TRUE(WaitUntil([&] { return notices.load() > 0; }));
    system->HandleLostOutput(nullptr);
    system->HandleLostOutput(nullptr);
    ASSERT_EQ(env().ui().messages.size(), 1u);
    EXPECT_EQ(env().ui().messages[0].text,
              "The audio output \"ALSA\" stopped: the device stopped working.");
    EXPECT_FALSE(system->IsRunning());
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        EXPECT_FALSE(player.isLoaded());
    }

    const std::string raw = dir_.file("back.raw");
    settings.WriteString("alsa", "device", FileDevice(raw));
    system->RestartAfterLoss(nullptr);
    ASSERT_TRUE(play());
    EXPECT_TRUE(WaitUntil([&] {
        return std::filesystem::exists(raw) && std::filesystem::file_size(raw) > 48000 * 8;
    })) << "nothing played after the device came back";
    system.reset();
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(env().ui().messages.size(), 1u);
    settings.WriteString("preferences", "audio_system_name", "");
}

}  // namespace
