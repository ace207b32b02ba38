// The ALSA and PulseAudio outputs through the plugin interface: open, start, stop, close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "plugin_environment.h"
#include "plugin_host/plugin_host.h"

namespace {

using playback_integration::PluginEnvironment;

// Counts callbacks and notices one that overlaps stop() or runs after it.
struct CallbackProbe {
    // Counts only callbacks that have finished filling the buffer, so WaitForCalls sees completed
    // requests for audio.
    std::atomic<int> calls{0};
    // Raised on entry to Render and lowered on exit, so a value other than zero once stop() has
    // returned means a callback was still running.
    std::atomic<int> inside{0};
    std::atomic<int> badChannels{0};
    std::atomic<int> badCount{0};

    // Callback passed to start() with the probe as its context; count is taken as interleaved
    // samples, so it must be a positive multiple of channels (512 stereo frames arrive as count
    // 1024, channels 2). Anything else, or fewer than two channels, is counted rather than
    // asserted here, because this runs on the output's thread.
    static int Render(void* context, double* buffer, int count, int channels) {
        auto* probe = static_cast<CallbackProbe*>(context);
        probe->inside.fetch_add(1);
        if (channels < 2) probe->badChannels.fetch_add(1);
        if (count <= 0 || count % channels != 0) probe->badCount.fetch_add(1);
        // Fills every requested sample with zero, so the device plays silence.
        for (int i = 0; i < count; ++i) buffer[i] = 0.0;
        probe->calls.fetch_add(1);
        probe->inside.fetch_sub(1);
        return 0;
    }
};

// Waits (bounded) until the output has asked for audio a few times.
bool WaitForCalls(const CallbackProbe& probe, int calls) {
    // Polls every 2 ms against a ten-second deadline and gives up with false rather than hanging
    // the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (probe.calls.load() < calls) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Takes an output whose open() has succeeded, runs it through two start/stop rounds and closes it.
void ExpectOpenStartStopClose(quorvel::AudioOutput& output) {
    CallbackProbe probe;
    // Only these two rates are accepted from an opened output.
    EXPECT_TRUE(output.sampleRate() == 48000.0 || output.sampleRate() == 44100.0)
        << output.sampleRate();
    EXPECT_FALSE(output.isRunning());
    output.start(&CallbackProbe::Render, &probe);
    EXPECT_TRUE(output.isRunning());
    // Three completed calls show the output keeps pulling audio, not just one call made while
    // starting.
    EXPECT_TRUE(WaitForCalls(probe, 3)) << "the output never asked for audio";
    output.stop();
    EXPECT_FALSE(output.isRunning());
    // Checked at once after stop() returns, so stop() must have waited for any callback in flight.
    EXPECT_EQ(probe.inside.load(), 0) << "a callback was still running after stop()";
    const int afterStop = probe.calls.load();
    // After a 50 ms pause the count must be unchanged, so no callback ran after stop().
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(probe.calls.load(), afterStop) << "callbacks went on after stop()";
    EXPECT_EQ(probe.badChannels.load(), 0);
    EXPECT_EQ(probe.badCount.load(), 0);

    // A second start on the same open device works too.
    output.start(&CallbackProbe::Render, &probe);
    // The count runs on across both rounds, so the target is relative: if the first round ended at
    // 5 calls, this waits for 7.
    EXPECT_TRUE(WaitForCalls(probe, afterStop + 2));
    output.stop();
    output.close();
}

TEST(AlsaOutput, NullDeviceOpensStartsStopsAndCloses) {
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    // Without ALSA's configuration the "null" device cannot exist, so the test is skipped rather
    // than failed.
    if (!std::filesystem::exists("/usr/share/alsa/alsa.conf")) {
        GTEST_SKIP() << "ALSA's configuration (and with it the \"null\" device) is missing";
    }
    // The device is written into the shared settings file before the output is created and opened.
    env.settings().WriteString("alsa", "device", "null");
    std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer("ALSA"));
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(output->open()) << "ALSA's \"null\" device did not open";
    ExpectOpenStartStopClose(*output);
}

TEST(AlsaOutput, MissingDeviceFailsToOpen) {
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    env.settings().WriteString("alsa", "device", "no_such_quorvel_device");
    std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer("ALSA"));
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->open());
    // A failed open leaves the reported sample rate at 0.
    EXPECT_EQ(output->sampleRate(), 0.0);
    // close() must also be accepted after a failed open().
    output->close();
}

TEST(PulseOutput, DefaultSinkOpensStartsStopsAndCloses) {
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    // An empty sink name asks for the server's default sink.
    env.settings().WriteString("pulse", "sink", "");
    std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer("PulseAudio"));
    ASSERT_NE(output, nullptr);
    // A failed open here is taken to mean no sound server is running, so the test is skipped.
    if (!output->open()) GTEST_SKIP() << "no PulseAudio or PipeWire server is running";
    ExpectOpenStartStopClose(*output);
}

TEST(PulseOutput, MissingSinkFailsToOpen) {
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    env.settings().WriteString("pulse", "sink", "no_such_quorvel_sink");
    std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer("PulseAudio"));
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->open());
    output->close();
}

}  // namespace
