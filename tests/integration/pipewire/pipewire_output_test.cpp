// The "PipeWire" output against a private PipeWire server with a null sink: what it plays
// reaches the sink, pause and seek reach the stream, the settings page lists the sinks and
// keeps the choice, and a server killed mid-track is reported once without a hang or a
// spinning thread, after which a new open plays on the restarted server.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <quorvel_plugin.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "bounded_call.h"
#include "plugin_library.h"
#include "private_pipewire.h"
#include "wav_reader.h"

namespace {

namespace fx = quorvel::fixtures;
namespace ts = quorvel::test_support;
using Clock = std::chrono::steady_clock;

// The frequency and amplitude the recordings are checked against.
constexpr double kToneHz = 1000.0;
constexpr double kToneAmplitude = 0.5;

// The host the plugin sees: its settings file and an "OutputLost" that counts the reports.
struct FakeHost {
    // Handed out for kGetIniFile; `path` points into settingsPath, which is set once in
    // SetUpTestSuite.
    struct SettingsObject {
        const char* path;
    };
    static inline std::string settingsPath;
    static inline SettingsObject settings{nullptr};
    // Reset to 0 in each test's SetUp.
    static inline std::atomic<int> lostCount{0};
    // Guards lastReason, because OutputLost may be called on a thread other than the test's.
    static inline std::mutex reasonMutex;
    static inline std::string lastReason;
    // Filled by Register while the plugin's entry runs; the tests look the records up by name.
    static inline std::map<std::string, void*> records;

    // The reason is stored before the count grows, so a test that sees the count above 0 and then
    // takes the lock finds the reason.
    static void OutputLost(quorvel::AudioOutput*, const char* reason) {
        {
            std::lock_guard<std::mutex> lock(reasonMutex);
            lastReason = reason ? reason : "";
        }
        lostCount.fetch_add(1);
    }
    // Answers only the settings file and the loss report; any other name gets null.
    static void* GetFunc(const char* name) {
        if (!name) return nullptr;
        if (std::string(name) == quorvel::kGetIniFile) return &settings;
        if (std::string(name) == quorvel::kOutputLost) return reinterpret_cast<void*>(&OutputLost);
        return nullptr;
    }
    // Rejects a null name or record; a second record under the same name replaces the first.
    static int Register(const char* name, void* record) {
        if (!name || !record) return 0;
        records[name] = record;
        return 1;
    }
};

// A sine tone at the output's rate; counts its calls and notices a call after stop().
struct ToneSource {
    // Set by StartPlaying to the output's rate before start, so that each step is 1000 Hz at that
    // rate.
    double rate = 48000.0;
    double phase = 0.0;
    std::atomic<long> calls{0};
    // The number of renders running now; anything but 0 after stop() means a render outlived it.
    std::atomic<int> inside{0};

    // `count` is the total number of values in interleaved frames of `channels`. A trailing part
    // frame is skipped, and each frame holds one value in every channel. At 48 kHz the phase moves
    // 2π·1000/48000 ≈ 0.131 rad per frame and is wrapped into [0, 2π).
    static int Render(void* context, double* buffer, int count, int channels) {
        auto* tone = static_cast<ToneSource*>(context);
        tone->inside.fetch_add(1);
        for (int i = 0; i + channels <= count; i += channels) {
            const double value = kToneAmplitude * std::sin(tone->phase);
            tone->phase = std::fmod(tone->phase + 2.0 * M_PI * kToneHz / tone->rate, 2.0 * M_PI);
            for (int c = 0; c < channels; ++c) buffer[i + c] = value;
        }
        tone->calls.fetch_add(1);
        tone->inside.fetch_sub(1);
        return 0;
    }
};

// Polls every 10 ms for up to 15 s by default.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(15)) {
    const auto until = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// True once `calls` has not grown for half a second (a request in flight may still end).
bool WaitForCallsToSettle(const std::atomic<long>& calls) {
    long last = calls.load();
    auto stableSince = Clock::now();
    // Any change in `calls` restarts the 500 ms quiet period; the whole wait is still bounded by
    // WaitUntil's limit.
    return WaitUntil([&] {
        const long now = calls.load();
        if (now != last) {
            last = now;
            stableSince = Clock::now();
        }
        return Clock::now() - stableSince > std::chrono::milliseconds(500);
    });
}

// The recorded samples from the first sound on (the recorder starts before the link).
std::vector<double> RecordedSound(const std::string& path) {
    // The samples are read as stereo frames, trailing data included.
    const ts::WavContent wav = ts::ReadWav(path, ts::Trailing::kRead);
    std::vector<double> samples(wav.samples.begin(), wav.samples.end());
    size_t first = 0;
    while (first < samples.size() && std::fabs(samples[first]) < 1e-4) ++first;
    // The count of quiet samples (below 1e-4) is rounded down to even, so the cut falls on a frame
    // boundary: 5 quiet samples drop 4, and the left and right channels stay in place.
    samples.erase(samples.begin(), samples.begin() + static_cast<long>(first - first % 2));
    return samples;
}

size_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // 0 when the file is not there yet, so the wait goes on.
    return error ? 0 : static_cast<size_t>(size);
}

// Records the sink until the file holds `seconds` of audio beyond its size now.
bool Record(fx::PrivatePipeWire& server, const std::string& path, double seconds) {
    if (!server.StartRecording(path)) return false;
    // Stereo 32-bit float at 48 kHz: 1.5 s gives 72000 frames × 2 channels × 4 bytes = 576000
    // bytes, and 4096 more bytes are required on top.
    const size_t wanted = static_cast<size_t>(seconds * 48000) * 2 * sizeof(float);
    const bool done = WaitUntil([&] { return FileSize(path) > wanted + 4096; });
    // Recording stops whether or not enough audio arrived.
    server.StopRecording();
    return done;
}

class PipeWireOutputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without PipeWire installed, nothing is made; server_ stays null, and SetUp skips before
        // using it.
        if (!fx::PrivatePipeWire::Installed()) return;
        dir_ = new fx::TempDir;
        FakeHost::settingsPath = dir_->file("quorvel.ini");
        FakeHost::settings.path = FakeHost::settingsPath.c_str();
        server_ = new fx::PrivatePipeWire(dir_->path());
        // Loaded once and never unloaded: PipeWire's library keeps threads and state of its
        // own for the whole process.
        void* module = dlopen(ts::PluginPath("pipewire").c_str(), RTLD_NOW | RTLD_LOCAL);
        // A failed dlopen or dlsym leaves entry null and entryResult_ 0, which SetUp reports.
        auto entry = module ? reinterpret_cast<QuorvelPluginEntry>(
                                  dlsym(module, quorvel::kPluginEntryName))
                            : nullptr;
        // Static so that the info stays alive after this function returns.
        static quorvel::PluginInfo info{quorvel::kPluginCallerVersion, 0, nullptr,
                                        &FakeHost::Register, &FakeHost::GetFunc};
        entryResult_ = entry ? entry(module, &info) : 0;
    }
    static void TearDownTestSuite() {
        // The server goes before dir_, the folder it was given.
        delete server_;
        server_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!fx::PrivatePipeWire::Installed()) {
            GTEST_SKIP() << "pipewire or wireplumber is not installed";
        }
        ASSERT_EQ(entryResult_, 1) << "the plugin did not load from " << ts::PluginPath("pipewire");
        // A server killed by an earlier test is started again here.
        if (!server_->ready()) {
            ASSERT_TRUE(server_->Start()) << "the private server did not start";
        }
        FakeHost::lostCount.store(0);
        // Each test starts with the private test sink as the stored choice.
        WriteNode(fx::PrivatePipeWire::kSinkName);
    }

    static void WriteNode(const std::string& node) {
        // Rewrites the whole file, leaving only the [pipewire] section.
        std::ofstream(FakeHost::settingsPath) << "[pipewire]\nnode=" << node << "\n";
    }
    static std::unique_ptr<quorvel::AudioOutput> NewOutput() {
        auto* record = static_cast<quorvel::AudioStreamerRecord*>(
            FakeHost::records["audio_streamer:PipeWire"]);
        // Null when the streamer was not registered or create() gave nothing.
        return std::unique_ptr<quorvel::AudioOutput>(record ? record->create() : nullptr);
    }
    // Opens and starts an output playing `tone`, and waits until the sink asks for audio.
    static std::unique_ptr<quorvel::AudioOutput> StartPlaying(ToneSource& tone) {
        std::unique_ptr<quorvel::AudioOutput> output = NewOutput();
        // Any failure on the way returns null, and the test then fails on that.
        if (!output || !output->open()) return nullptr;
        tone.rate = output->sampleRate();
        output->start(&ToneSource::Render, &tone);
        // More than 3 render calls show that the server is pulling audio.
        if (!output->isRunning() || !WaitUntil([&] { return tone.calls.load() > 3; })) return nullptr;
        return output;
    }
    static std::string File(const std::string& name) { return dir_->file(name); }

    // Static, made once for the suite and shared by every test.
    static inline fx::TempDir* dir_ = nullptr;
    static inline fx::PrivatePipeWire* server_ = nullptr;
    static inline int entryResult_ = 0;
};

TEST_F(PipeWireOutputTest, RegistersTheAudioSystemAndOpensAt48k) {
    for (const char* name : {"audio_device:PipeWire", "audio_streamer:PipeWire",
                             "audio_properties:PipeWire"}) {
        EXPECT_NE(FakeHost::records[name], nullptr) << name;
    }
    auto* device = static_cast<quorvel::AnnouncementRecord*>(FakeHost::records["audio_device:PipeWire"]);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->name, "PipeWire");
    std::unique_ptr<quorvel::AudioOutput> output = NewOutput();
    ASSERT_NE(output, nullptr);
    // The rate is 0 before open and 48000 once open.
    EXPECT_EQ(output->sampleRate(), 0.0);
    ASSERT_TRUE(output->open());
    EXPECT_EQ(output->sampleRate(), 48000.0);
    output->close();
}

TEST_F(PipeWireOutputTest, TheSinkPlaysTheToneAndStopEndsTheCallbacks) {
    ToneSource tone;
    std::unique_ptr<quorvel::AudioOutput> output = StartPlaying(tone);
    ASSERT_NE(output, nullptr) << "the server never asked for audio";
    const std::string recording = File("tone.wav");
    ASSERT_TRUE(Record(*server_, recording, 1.5));
    const std::vector<double> sound = RecordedSound(recording);
    // 48000 samples are 24000 stereo frames, half a second of the tone.
    ASSERT_GT(sound.size(), 48000u) << "the sink's monitor recorded no sound";
    for (int channel = 0; channel < 2; ++channel) {
        const fx::ChannelStats stats = fx::AnalyseChannel(sound, 2, channel, 48000.0, 4800);
        EXPECT_NEAR(stats.frequency, kToneHz, 2.0) << "channel " << channel;
        EXPECT_NEAR(fx::ToneAmplitude(sound, 2, channel, 48000.0, kToneHz), kToneAmplitude, 0.05);
    }

    output->stop();
    // After stop() no render is still running, and none starts in the next 300 ms.
    EXPECT_FALSE(output->isRunning());
    EXPECT_EQ(tone.inside.load(), 0) << "a render was still running after stop()";
    const long afterStop = tone.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tone.calls.load(), afterStop) << "renders went on after stop()";
    output->close();
    // An ordinary stop must not reach OutputLost.
    EXPECT_EQ(FakeHost::lostCount.load(), 0) << "an ordinary stop was reported as a loss";
}

TEST_F(PipeWireOutputTest, PauseStopsTheAudioAndResumeAndSeekBringItBack) {
    ToneSource tone;
    std::unique_ptr<quorvel::AudioOutput> output = StartPlaying(tone);
    ASSERT_NE(output, nullptr);

    output->setPaused(true);
    ASSERT_TRUE(WaitForCallsToSettle(tone.calls)) << "renders went on while paused";
    const std::string paused = File("paused.wav");
    // Recorded only after renders have stopped growing, so nothing sent earlier is still reaching
    // the sink.
    ASSERT_TRUE(Record(*server_, paused, 1.0));
    const ts::WavContent pausedWav = ts::ReadWav(paused, ts::Trailing::kRead);
    double peak = 0;
    // The peak over the whole file, untrimmed, because a paused stream must give silence from the
    // start.
    for (float s : pausedWav.samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    EXPECT_LT(peak, 1e-4) << "the sink played while paused";

    const long beforeResume = tone.calls.load();
    output->setPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return tone.calls.load() > beforeResume + 3; }))
        << "no renders after resuming";
    // A seek: whatever the stream held is dropped and the tone goes on.
    output->discardBuffered();
    // Counted after the discard, so later calls show the tone going on past the seek.
    const long afterFlush = tone.calls.load();
    EXPECT_TRUE(WaitUntil([&] { return tone.calls.load() > afterFlush + 3; }));
    const std::string resumed = File("resumed.wav");
    ASSERT_TRUE(Record(*server_, resumed, 1.0));
    const std::vector<double> sound = RecordedSound(resumed);
    // 24000 samples are 12000 frames, a quarter of a second.
    ASSERT_GT(sound.size(), 24000u);
    EXPECT_NEAR(fx::ToneAmplitude(sound, 2, 0, 48000.0, kToneHz), kToneAmplitude, 0.05);

    // Pause and seek right before stop must not hold up or upset stop().
    output->setPaused(true);
    output->discardBuffered();
    // ReturnsWithin fails the check if stop() blocks past its bounded time.
    EXPECT_TRUE(ts::ReturnsWithin([&] { output->stop(); }));
    output->close();
    EXPECT_EQ(FakeHost::lostCount.load(), 0);
}

TEST_F(PipeWireOutputTest, AMissingStoredSinkPlaysToTheDefault) {
    WriteNode("no_such_quorvel_sink");
    ToneSource tone;
    std::unique_ptr<quorvel::AudioOutput> output = StartPlaying(tone);
    // A stored node that does not exist must not stop the output from playing.
    ASSERT_NE(output, nullptr) << "a stored sink that is gone kept the output from playing";
    output->stop();
    output->close();
}

// The settings page is a widget: it needs an application, made once for the whole run.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "pipewire_output_tests";
    static char* argv[] = {name, nullptr};
    // argc and argv are static because QApplication uses them for as long as it lives; the
    // application is made with new, never deleted, and only when qApp is still null.
    if (!qApp) new QApplication(argc, argv);
}

TEST_F(PipeWireOutputTest, ThePageListsDefaultAndTheSinksAndStoresTheNodeName) {
    EnsureApplication();
    // An empty stored node should select "Default", the first item.
    WriteNode("");
    auto* record = static_cast<quorvel::AudioPropertiesRecord*>(
        FakeHost::records["audio_properties:PipeWire"]);
    ASSERT_NE(record, nullptr);
    QWidget parent;
    parent.resize(800, 600);
    std::unique_ptr<quorvel::SettingsPage> page(record->create());
    ASSERT_NE(page, nullptr);
    page->create(&parent, 0, 0);
    // The sink list is found by its object name, "device".
    auto* list = parent.findChild<QComboBox*>("device");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "Default");
    EXPECT_EQ(list->currentIndex(), 0);
    const int sink = list->findText(fx::PrivatePipeWire::kSinkDescription);
    ASSERT_GE(sink, 0) << "the test sink is not listed by its description";
    list->setCurrentIndex(sink);
    page.reset();

    // Another page, as after a restart, shows the stored choice.
    std::ifstream ini(FakeHost::settingsPath);
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    // The file is read after the page is gone, and it must hold the sink's node name, not its
    // description.
    EXPECT_NE(text.find(std::string("node=") + fx::PrivatePipeWire::kSinkName), std::string::npos)
        << text;
    QWidget again;
    again.resize(800, 600);
    std::unique_ptr<quorvel::SettingsPage> second(record->create());
    second->create(&again, 0, 0);
    auto* secondList = again.findChild<QComboBox*>("device");
    ASSERT_NE(secondList, nullptr);
    // A new page shows the stored node by the sink's description.
    EXPECT_EQ(secondList->currentText(), fx::PrivatePipeWire::kSinkDescription);
}

// The process keeps one connection to the server: the settings page asking for the sinks,
// and a second output opened and closed, must not disturb a track playing on it.
TEST_F(PipeWireOutputTest, ThePageAndASecondOutputShareTheConnectionWithAPlayingTrack) {
    EnsureApplication();
    ToneSource tone;
    std::unique_ptr<quorvel::AudioOutput> output = StartPlaying(tone);
    ASSERT_NE(output, nullptr);

    auto* record = static_cast<quorvel::AudioPropertiesRecord*>(
        FakeHost::records["audio_properties:PipeWire"]);
    ASSERT_NE(record, nullptr);
    QWidget parent;
    parent.resize(800, 600);
    std::unique_ptr<quorvel::SettingsPage> page(record->create());
    ASSERT_NE(page, nullptr);
    page->create(&parent, 0, 0);
    auto* list = parent.findChild<QComboBox*>("device");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->findText(fx::PrivatePipeWire::kSinkDescription), 0);
    page.reset();

    // A second output is opened and closed while the first one plays.
    std::unique_ptr<quorvel::AudioOutput> second = NewOutput();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->open());
    second->close();
    second.reset();

    const long calls = tone.calls.load();
    // The first output's renders must go on after the page and the second output are gone.
    EXPECT_TRUE(WaitUntil([&] { return tone.calls.load() > calls + 3; }))
        << "the track stopped asking for audio";
    const std::string recording = File("shared.wav");
    ASSERT_TRUE(Record(*server_, recording, 1.0));
    const std::vector<double> sound = RecordedSound(recording);
    ASSERT_GT(sound.size(), 24000u);
    EXPECT_NEAR(fx::ToneAmplitude(sound, 2, 0, 48000.0, kToneHz), kToneAmplitude, 0.05);
    output->stop();
    output->close();
    EXPECT_EQ(FakeHost::lostCount.load(), 0);
}

TEST_F(PipeWireOutputTest, AServerKilledMidTrackIsReportedOnceAndARestartedOnePlaysAgain) {
    ToneSource tone;
    std::unique_ptr<quorvel::AudioOutput> output = StartPlaying(tone);
    ASSERT_NE(output, nullptr);

    // Kills the server while the tone plays.
    server_->Kill();
    ASSERT_TRUE(WaitUntil([] { return FakeHost::lostCount.load() > 0; }))
        << "the loss of the server was never reported";
    {
        std::lock_guard<std::mutex> lock(FakeHost::reasonMutex);
        // The reason must name PipeWire.
        EXPECT_NE(FakeHost::lastReason.find("PipeWire"), std::string::npos) << FakeHost::lastReason;
    }
    ASSERT_TRUE(WaitForCallsToSettle(tone.calls)) << "renders went on without a server";
    // Nothing spins while the output waits to be stopped: the process takes a small share
    // of one core over a second of wall time.
    const std::clock_t cpuBefore = std::clock();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // std::clock counts the CPU time of the whole process, so after a 1 s sleep the value is a
    // share of one core; 0.25 allows for other threads.
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(cpu, 0.25) << "CPU seconds used in one idle second after the loss";
    // Exactly one loss report, even after the wait.
    EXPECT_EQ(FakeHost::lostCount.load(), 1) << "the loss was reported more than once";

    EXPECT_TRUE(ts::ReturnsWithin([&] { output->stop(); })) << "stop hung without a server";

    // No server: opening fails cleanly; once the server is back the same output plays again.
    EXPECT_FALSE(output->open());
    std::unique_ptr<quorvel::AudioOutput> refused = NewOutput();
    ASSERT_NE(refused, nullptr);
    // A new output also fails to open while there is no server.
    EXPECT_FALSE(refused->open());
    refused->close();
    ASSERT_TRUE(server_->Start());
    ToneSource again;
    // The same output object opens again on the restarted server.
    ASSERT_TRUE(output->open()) << "no connection after the server came back";
    output->start(&ToneSource::Render, &again);
    ASSERT_TRUE(output->isRunning());
    ASSERT_TRUE(WaitUntil([&] { return again.calls.load() > 3; }))
        << "no playback after the server came back";
    // From here on the output is used only as `reopened`; `output` is null.
    std::unique_ptr<quorvel::AudioOutput> reopened = std::move(output);
    const std::string recording = File("after_restart.wav");
    ASSERT_TRUE(Record(*server_, recording, 1.0));
    const std::vector<double> sound = RecordedSound(recording);
    ASSERT_GT(sound.size(), 24000u);
    EXPECT_NEAR(fx::ToneAmplitude(sound, 2, 0, 48000.0, kToneHz), kToneAmplitude, 0.05);
    reopened->stop();
    reopened->close();
    // Still 1: the restart and the new playback report no further loss.
    EXPECT_EQ(FakeHost::lostCount.load(), 1);
}

}  // namespace
