// CPU cost of the playback engine while it plays a FLAC file to the "Null" output, in CPU
// seconds per second of audio. Each thread is measured on its own clock: the output thread
// (the Null output's pacing plus the render callbacks, timed one by one), the decoding
// thread (the process minus the other two), and decoding alone beside them. The engine's
// own overhead is the render callbacks plus what the decoding thread spends beyond the
// decoding itself (cycles, FIFO). The idle engine (decoding thread cycling with nothing
// loaded) is shown too.
//
// Usage: bench_engine_bench [seconds of audio, default 60] [speed, default 1]
// Speed 1 is real time, the condition the overhead target refers to: the decoding thread
// cycles every millisecond whatever the speed, so faster runs understate its share.
// CPU time is the whole process's (std::clock), measured while nothing else of the bench
// runs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/settings_file.h"
#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "plugin_host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using playback::PlayerLock;
using playback::PlayerLockGuard;

constexpr int kRate = 44100;

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double FixedRate() {
    return kRate;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Wraps the real output and times the render callback on the output's own thread.
class TimedOutput : public quorvel::AudioOutput {
  public:
    explicit TimedOutput(quorvel::AudioOutput* inner) : inner_(inner) {}
    bool open() override { return inner_->open(); }
    void close() override { inner_->close(); }
    void start(quorvel::RenderCallback callback, void* context) override {
        callback_ = callback;
        context_ = context;
        inner_->start(&TimedOutput::Render, this);
    }
    void stop() override {
        inner_->stop();
        threadTotal.store(threadTotal.load() + lastThreadCpu_.exchange(0.0));
    }
    bool isRunning() override { return inner_->isRunning(); }
    double sampleRate() override { return inner_->sampleRate(); }

    static std::atomic<double> callbackTotal;  // CPU s inside the render callback
    static std::atomic<double> threadTotal;    // CPU s of the output thread, all starts

  private:
    static int Render(void* self, double* buffer, int count, int channels) {
        auto* out = static_cast<TimedOutput*>(self);
        const double before = ThreadCpuSeconds();
        const int result = out->callback_(out->context_, buffer, count, channels);
        const double after = ThreadCpuSeconds();
        callbackTotal.store(callbackTotal.load() + (after - before));
        out->lastThreadCpu_.store(after);
        return result;
    }

    std::unique_ptr<quorvel::AudioOutput> inner_;
    quorvel::RenderCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::atomic<double> lastThreadCpu_{0.0};
};
std::atomic<double> TimedOutput::callbackTotal{0.0};
std::atomic<double> TimedOutput::threadTotal{0.0};

struct Figure {
    double cpu = 0;
    double wall = 0;
};

// Decodes the whole file the way the decoding thread does, with nothing else running.
Figure DecodeAlone(const std::string& path) {
    host::SetHardwareSampleRateQuery(&FixedRate);
    std::unique_ptr<quorvel::PcmSource> source(host::CreatePcmSource(path.c_str()));
    Figure f;
    if (!source) return f;
    std::vector<double> block(playback::kReadBlockValues);
    const double cpu = CpuSeconds();
    const auto wall = Clock::now();
    long blocks = 0;
    while (source->read(block.data(), playback::kReadBlockValues) > 0) ++blocks;
    std::printf("decoded %.2f s of audio\n", blocks * (playback::kReadBlockValues / 2.0) / kRate);
    f.cpu = CpuSeconds() - cpu;
    f.wall = std::chrono::duration<double>(Clock::now() - wall).count();
    host::SetHardwareSampleRateQuery(nullptr);
    return f;
}

int Silence(void*, double* buffer, int count, int) {
    for (int i = 0; i < count; ++i) buffer[i] = 0.0;
    return 0;
}

// The Null output rendering silence for `seconds` of audio, with no engine around it.
Figure NullOutputAlone(double seconds, double speed) {
    std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer("Null"));
    Figure f;
    if (!output || !output->open()) return f;
    const double cpu = CpuSeconds();
    const auto wall = Clock::now();
    output->start(&Silence, nullptr);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds / speed));
    output->stop();
    f.cpu = CpuSeconds() - cpu;
    f.wall = std::chrono::duration<double>(Clock::now() - wall).count();
    output->close();
    return f;
}

// The audio system running with nothing loaded: only the decoding thread's cycles.
Figure IdleEngine(SettingsFile& settings, double seconds) {
    playback::Player player;
    playback::AudioSystem system(player, settings);
    system.Start(nullptr);
    const double cpu = CpuSeconds();
    const auto wall = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Figure f{CpuSeconds() - cpu, std::chrono::duration<double>(Clock::now() - wall).count()};
    system.Stop();
    return f;
}

struct PlayFigures {
    Figure process, outputThread, callbacks, decodingThread;
};

// Plays the file through the engine to the Null output until playback stops by itself.
PlayFigures PlayThroughEngine(SettingsFile& settings, const std::string& path) {
    playback::Player player;
    playback::AudioSystem system(
        player, settings,
        playback::AudioSystemOptions{[](const char* name) -> quorvel::AudioOutput* {
            quorvel::AudioOutput* inner = host::CreateAudioStreamer(name);
            return inner ? new TimedOutput(inner) : nullptr;
        }});
    system.Start(nullptr);
    const double cpu = CpuSeconds();
    const double mainCpu = ThreadCpuSeconds();
    const auto wall = Clock::now();
    {
        PlayerLockGuard lock(PlayerLock());
        player.pathList().push_back(path);
        player.PlayTrack(0, true);
    }
    for (bool playing = true; playing;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PlayerLockGuard lock(PlayerLock());
        playing = player.isLoaded();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - wall).count();
    PlayFigures f;
    f.process = {CpuSeconds() - cpu, seconds};
    f.outputThread = {TimedOutput::threadTotal.load(), seconds};
    f.callbacks = {TimedOutput::callbackTotal.load(), seconds};
    f.decodingThread = {f.process.cpu - f.outputThread.cpu - (ThreadCpuSeconds() - mainCpu),
                        seconds};
    system.Stop();
    return f;
}

void Print(const char* what, const Figure& f, double audioSeconds) {
    std::printf("%-44s %8.3f CPU s  %8.2f s wall  %9.5f CPU s per s of audio (%6.3f%% of a core)\n",
                what, f.cpu, f.wall, f.cpu / audioSeconds, 100.0 * f.cpu / audioSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double speed = argc > 2 ? std::atof(argv[2]) : 1.0;
    if (seconds <= 0 || speed <= 0) {
        std::fprintf(stderr, "usage: %s [seconds of audio] [speed]\n", argv[0]);
        return 2;
    }

    quorvel::fixtures::TempDir dir;
    SettingsFile settings(dir.file("quorvel.ini"));
    settings.WriteString("preferences", "audio_system_name", "Null");
    settings.WriteString("null_output", "sample_rate", std::to_string(kRate));
    settings.WriteString("null_output", "speed", std::to_string(speed));
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);

    host::HostEnvironment env;
    env.programFolder = std::string(QUORVEL_BIN_DIR) + "/";
    env.settingsFolder = dir.path() + "/";
    env.settingsPath = settings.path();
    env.settingsObject = &settings;
    if (!host::LoadPlugins(env)) {
        std::fprintf(stderr, "no plugins in %s\n", env.programFolder.c_str());
        return 1;
    }

    quorvel::fixtures::ToneSpec tone;
    tone.sampleRate = kRate;
    tone.seconds = seconds;
    const std::string flac = dir.file("tone.flac");
    if (!quorvel::fixtures::WriteFlacTone(flac, tone)) {
        std::fprintf(stderr, "could not write %s\n", flac.c_str());
        return 1;
    }

    std::printf("%.0f s of 44.1 kHz stereo FLAC, Null output at %g x real time\n", seconds, speed);
    const Figure decode = DecodeAlone(flac);
    const Figure null = NullOutputAlone(seconds, speed);
    const Figure idle = IdleEngine(settings, seconds / speed);
    const PlayFigures play = PlayThroughEngine(settings, flac);
    if (!ui.messages.empty()) std::printf("message: %s\n", ui.messages.back().text.c_str());

    Print("decoding alone", decode, seconds);
    Print("Null output alone (pacing thread)", null, seconds);
    Print("idle engine (decoding thread cycles only)", idle, seconds);
    std::printf("playing through the engine:\n");
    Print("  whole process", play.process, seconds);
    Print("  output thread (Null pacing + callbacks)", play.outputThread, seconds);
    Print("    of which render callbacks", play.callbacks, seconds);
    Print("  decoding thread (decode + cycles + FIFO)", play.decodingThread, seconds);
    const Figure overhead{play.callbacks.cpu + play.decodingThread.cpu - decode.cpu,
                          play.process.wall};
    Print("engine overhead (callbacks + thread - decode)", overhead, seconds);
    host::UnloadPlugins();
    return 0;
}
