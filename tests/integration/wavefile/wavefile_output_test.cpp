// The WaveFile and Null outputs as the audio system drives them: open, start with a render
// callback, stop, close, and the WAV file that results.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "plugin_harness.h"
#include "text_files.h"
#include "wav_reader.h"

namespace wavefile_test {
namespace {

using namespace std::chrono_literals;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;
using quorvel::test_support::WriteText;

// A 1 kHz tone, the right channel at half the left's level and inverted, so a swapped or
// merged channel shows. Records every value it hands out.
struct ToneRenderer {
    // Must be set to the output's sample rate before start; it turns the running frame count into
    // time for the sine.
    double rate = 0;
    // Guards rendered, which the callback fills on the output's thread.
    std::mutex lock;
    std::vector<double> rendered;
    std::atomic<long> calls{0};
    std::atomic<long> frames{0};
    std::atomic<int> lastCount{0}, lastChannels{0};

    // count is the number of values in buffer, not frames: with 2 channels and count 19200 it
    // fills 9600 frames.
    static int Render(void* context, double* buffer, int count, int channels) {
        auto* self = static_cast<ToneRenderer*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        const int n = count / channels;
        for (int f = 0; f < n; ++f) {
            // frames is the total from earlier calls, so the tone continues across blocks without
            // a phase jump.
            const double t = static_cast<double>(self->frames + f) / self->rate;
            const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * t);
            // Zeroes every channel first so any channel beyond two stays silent; the next two
            // writes assume at least two channels.
            for (int c = 0; c < channels; ++c) buffer[f * channels + c] = 0;
            buffer[f * channels] = v;
            buffer[f * channels + 1] = -0.5 * v;
        }
        // Keeps the whole buffer as handed over, so the test can compare it value by value with
        // the file.
        self->rendered.insert(self->rendered.end(), buffer, buffer + count);
        self->frames += n;
        self->lastCount = count;
        self->lastChannels = channels;
        ++self->calls;
        return 0;
    }
};

// Polls until `done` or a generous limit; the limit only keeps a broken build from hanging.
template <typename Pred>
bool WaitFor(Pred done) {
    // At most 2000 polls of 5 ms, about 10 s; done is checked once more so a success at the last
    // moment still counts.
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
}

class OutputTest : public testing::Test {
  protected:
    void SetUp() override { PluginHarness::Use(dir_.path() + "/", dir_.file("quorvel.ini")); }

    std::unique_ptr<quorvel::AudioOutput> Create(const std::string& system) {
        return std::unique_ptr<quorvel::AudioOutput>(PluginHarness::CreateOutput(system));
    }

    // Runs the output until the callback has produced at least `frames` frames.
    void Play(quorvel::AudioOutput& out, ToneRenderer& tone, long frames) {
        out.start(&ToneRenderer::Render, &tone);
        EXPECT_TRUE(out.isRunning());
        EXPECT_TRUE(WaitFor([&] { return tone.frames >= frames; }));
        out.stop();
        EXPECT_FALSE(out.isRunning());
    }

    quorvel::fixtures::TempDir dir_;
};

TEST_F(OutputTest, RegistersDeviceStreamerAndPageForBothSystems) {
    // Each of the two systems must register all three kinds of record, six lookups in all.
    for (const std::string system : {"WaveFile", "Null"}) {
        for (const std::string prefix : {"audio_device:", "audio_streamer:", "audio_properties:"}) {
            EXPECT_NE(PluginHarness::Record(prefix + system), nullptr) << prefix + system;
        }
    }
    auto* device =
        static_cast<quorvel::AnnouncementRecord*>(PluginHarness::Record("audio_device:WaveFile"));
    EXPECT_STREQ(device->name, "WaveFile");
}

TEST_F(OutputTest, WaveFileWritesRenderedToneAsFloatWavWithRateChannelsAndExactSamples) {
    const std::string wav = dir_.file("out.wav");
    // 24000 frames at 48000 Hz, the amount Play waits for below, is half a second of audio.
    WriteText(dir_.file("quorvel.ini"),
              "[wavefile]\npath=" + wav + "\nsample_rate=48000\nspeed=20\n");
    auto out = Create("WaveFile");
    ASSERT_TRUE(out->open());
    EXPECT_EQ(out->sampleRate(), 48000.0);
    ToneRenderer tone;
    tone.rate = 48000;
    Play(*out, tone, 24000);
    out->close();

    // Blocks of 200 ms of stereo.
    EXPECT_EQ(tone.lastChannels, 2);
    // 9600 frames is 200 ms at 48000 Hz, and count is in values, so two channels double it to
    // 19200.
    EXPECT_EQ(tone.lastCount, 9600 * 2);

    const WavContent c = ReadWav(wav);
    ASSERT_TRUE(c.valid) << c.error;
    // Format tag 3 is IEEE float: 32 bits per sample, blockAlign 2 channels × 4 bytes = 8,
    // byteRate 48000 × 8 = 384000.
    EXPECT_EQ(c.formatTag, 3);
    EXPECT_EQ(c.channels, 2);
    EXPECT_EQ(c.sampleRate, 48000u);
    EXPECT_EQ(c.bits, 32);
    EXPECT_EQ(c.blockAlign, 8);
    EXPECT_EQ(c.byteRate, 48000u * 8);
    ASSERT_TRUE(c.hasFact);
    // The fact chunk counts frames, half the interleaved value count for stereo.
    EXPECT_EQ(c.factFrames, c.samples.size() / 2);
    // Everything the callback rendered is in the file, nothing else.
    ASSERT_EQ(c.samples.size(), tone.rendered.size());
    for (size_t i = 0; i < c.samples.size(); ++i) {
        // Exact equality is expected because the file holds each rendered double narrowed to
        // float, as the expected value is.
        ASSERT_EQ(c.samples[i], static_cast<float>(tone.rendered[i])) << "value " << i;
    }
}

TEST_F(OutputTest, SoxAcceptsTheWrittenFile) {
    const QString soxi = QStandardPaths::findExecutable("soxi");
    // Machines without sox skip this test rather than fail it.
    if (soxi.isEmpty()) GTEST_SKIP() << "sox is not installed";
    const std::string wav = dir_.file("out.wav");
    WriteText(dir_.file("quorvel.ini"), "[wavefile]\npath=" + wav + "\nspeed=20\n");
    auto out = Create("WaveFile");
    ASSERT_TRUE(out->open());
    ToneRenderer tone;
    tone.rate = 44100;
    // 4410 frames at 44100 Hz is a tenth of a second; with no sample_rate in the settings, 44100
    // is expected as the default.
    Play(*out, tone, 4410);
    out->close();

    auto ask = [&](const char* option) {
        QProcess p;
        p.start(soxi, {option, QString::fromStdString(wav)});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // soxi prints one value per option, and trimming drops its newline.
        return p.readAllStandardOutput().trimmed().toStdString();
    };
    EXPECT_EQ(ask("-r"), "44100");
    EXPECT_EQ(ask("-c"), "2");
    EXPECT_EQ(ask("-e"), "Floating Point PCM");
    // -s reports samples per channel, so it must equal the frames the callback produced.
    EXPECT_EQ(ask("-s"), std::to_string(tone.frames.load()));
}

TEST_F(OutputTest, GrowingFileIsReadableBeforeStop) {
    const std::string wav = dir_.file("out.wav");
    WriteText(dir_.file("quorvel.ini"), "[wavefile]\npath=" + wav + "\nspeed=50\n");
    auto out = Create("WaveFile");
    ASSERT_TRUE(out->open());
    ToneRenderer tone;
    tone.rate = 44100;
    out->start(&ToneRenderer::Render, &tone);
    // The header catches up about once a second of audio: wait for two seconds of audio.
    ASSERT_TRUE(WaitFor([&] { return tone.frames >= 2 * 44100; }));
    // The header may trail the audio appended since its last refresh, never the reverse.
    const WavContent mid = ReadWav(wav, Trailing::kAllowed);
    // Stop comes after the read so the file is inspected while still being written; the assertions
    // wait until after stop and close so a failure does not leave the output running.
    out->stop();
    out->close();
    ASSERT_TRUE(mid.valid) << mid.error;
    // 88200 values is one second of stereo: with the header refreshed about once a second of
    // audio, two seconds rendered mean at least one is counted.
    EXPECT_GE(mid.samples.size(), 44100u * 2);
}

TEST_F(OutputTest, EveryStartBeginsTheFileAnew) {
    const std::string wav = dir_.file("out.wav");
    WriteText(dir_.file("quorvel.ini"), "[wavefile]\npath=" + wav + "\nspeed=20\n");
    auto out = Create("WaveFile");
    ASSERT_TRUE(out->open());
    ToneRenderer first;
    first.rate = 44100;
    Play(*out, first, 44100);
    ToneRenderer second;
    second.rate = 44100;
    // The second run is much shorter than the first, so any data kept from the first would make
    // the file longer than second.rendered.
    Play(*out, second, 4410);
    out->close();
    const WavContent c = ReadWav(wav);
    ASSERT_TRUE(c.valid) << c.error;
    EXPECT_EQ(c.samples.size(), second.rendered.size());
}

TEST_F(OutputTest, OpenFailsWhenTheFileCannotBeCreated) {
    // The folder does not exist, so the file cannot be created.
    WriteText(dir_.file("quorvel.ini"),
              "[wavefile]\npath=" + dir_.file("missing/folder/out.wav") + "\n");
    auto out = Create("WaveFile");
    EXPECT_FALSE(out->open());
    // After a failed open the rate reads 0, and start, stop and close must all still be callable
    // without the callback ever running.
    EXPECT_EQ(out->sampleRate(), 0.0);
    ToneRenderer tone;
    tone.rate = 44100;
    out->start(&ToneRenderer::Render, &tone);
    EXPECT_FALSE(out->isRunning());
    out->stop();
    out->close();
    EXPECT_EQ(tone.calls, 0);
}

TEST_F(OutputTest, MalformedSettingsFallBackToDefaults) {
    // Holds lines with no brackets or no equals sign, an unclosed header, an empty key, a
    // non-numeric rate, a negative speed and two raw high bytes; none may stop the defaults from
    // applying.
    WriteText(dir_.file("quorvel.ini"),
              "garbage without brackets\n[wavefile\n=orphan value\n[wavefile]\n"
              "sample_rate=fast\nspeed=-3\nno equals sign here\n\xff\xfe\n");
    auto out = Create("WaveFile");
    ASSERT_TRUE(out->open());
    // 44100 is the default rate.
    EXPECT_EQ(out->sampleRate(), 44100.0);
    out->close();
    // No path configured: the file lands in the settings folder.
    EXPECT_TRUE(ReadWav(dir_.file("quorvel-output.wav")).valid);
}

TEST_F(OutputTest, StopReturnsOnlyAfterTheRunningCallbackHasFinished) {
    // The Null output is used here because it writes no file, so only the callback timing matters.
    WriteText(dir_.file("quorvel.ini"), "[null_output]\nspeed=20\n");
    auto out = Create("Null");
    ASSERT_TRUE(out->open());
    struct Slow {
        std::atomic<bool> inside{false};
        std::atomic<bool> overlapped{false};
        std::atomic<long> calls{0};
        // Each call takes 30 ms, long enough for stop to arrive while a call is inside.
        static int Render(void* context, double* buffer, int count, int) {
            auto* self = static_cast<Slow*>(context);
            self->inside = true;
            ++self->calls;
            std::this_thread::sleep_for(30ms);
            std::fill(buffer, buffer + count, 0.0);
            self->inside = false;
            return 0;
        }
    } slow;
    out->start(&Slow::Render, &slow);
    // Waits until a call is in progress, so stop is issued against a running callback.
    ASSERT_TRUE(WaitFor([&] { return slow.inside.load(); }));
    out->stop();
    // stop must have waited for that call to end.
    EXPECT_FALSE(slow.inside);
    const long calls = slow.calls;
    std::this_thread::sleep_for(100ms);
    // No calls after stop returned; 100 ms would have allowed about three more 30 ms calls.
    EXPECT_EQ(slow.calls, calls);
    out->close();
}

TEST_F(OutputTest, PausedOutputRendersNothingUntilResumedAndStopsWhilePaused) {
    WriteText(dir_.file("quorvel.ini"), "[null_output]\nspeed=20\n");
    auto out = Create("Null");
    ASSERT_TRUE(out->open());
    ToneRenderer tone;
    tone.rate = 44100;
    out->start(&ToneRenderer::Render, &tone);
    // Pauses only after at least one block, so the rendering thread is known to be running.
    ASSERT_TRUE(WaitFor([&] { return tone.calls > 0; }));
    out->setPaused(true);
    const long calls = tone.calls;
    std::this_thread::sleep_for(200ms);  // 20 blocks' worth at this speed
    EXPECT_LE(tone.calls, calls + 1);    // one block may have been under way
    out->setPaused(false);
    // More than three new calls show that rendering resumed.
    EXPECT_TRUE(WaitFor([&] { return tone.calls > calls + 3; }));
    // Pausing again before stop checks that stop does not wait for a resume.
    out->setPaused(true);
    out->stop();  // returns although the thread sleeps
    EXPECT_FALSE(out->isRunning());
    out->close();
}

TEST_F(OutputTest, NullOutputRendersAtItsConfiguredRateAndWritesNothing) {
    WriteText(dir_.file("quorvel.ini"), "[null_output]\nsample_rate=22050\nspeed=20\n");
    auto out = Create("Null");
    ASSERT_TRUE(out->open());
    EXPECT_EQ(out->sampleRate(), 22050.0);
    ToneRenderer tone;
    tone.rate = 22050;
    Play(*out, tone, 2205);
    out->close();
    // 2 × 4410 values is 4410 frames, 200 ms at 22050 Hz, times two channels.
    EXPECT_EQ(tone.lastCount, 2 * 4410);  // blocks of 200 ms
    // The Null output must not create the default WAV file in the settings folder.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("quorvel-output.wav")));
}

}  // namespace
}  // namespace wavefile_test
