// CPU cost of the playback engine while it plays a FLAC and an MP3 file (and an Ogg Vorbis,
// an Opus and an AAC one: decoders of their own, Opus resampled from 48 kHz) to the "Null"
// output, and the FLAC and MP3 files to the "PulseAudio" output with a private server's null sink (when
// pulseaudio is installed; the server's CPU is printed beside the player's) and to the
// "PipeWire" output with a private pipewire and wireplumber (likewise), in CPU
// seconds per second of audio. Each thread is measured on its own clock: the output thread
// (the Null output's pacing plus the render callbacks, timed one by one), the decoding
// thread (the process minus the other two), and decoding alone beside them. The engine's
// own overhead is the render callbacks plus what the decoding thread spends beyond the
// decoding itself (cycles, FIFO). The idle engine (decoding thread cycling with nothing
// loaded) is shown too, also as CPU seconds per hour. Each sound server plays a few
// seconds before its figures are taken (its start-up and first stream are not per second of
// audio), and the device runs list every thread of the player with its own CPU.
//
// Usage: bench_engine_bench [seconds of audio, default 60] [speed, default 1] [devices]
// With "devices" only the sound servers' and devices' figures are taken (PulseAudio, ALSA,
// PipeWire): a run of those alone, without the Null output's.
// Speed 1 is real time, the condition the overhead target refers to: the decoding thread
// cycles every millisecond whatever the speed, so faster runs understate its share.
// CPU time is the whole process's (std::clock), measured while nothing else of the bench
// runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "audio_fixtures.h"
#include "private_pipewire.h"
#include "kit/ui_services.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "plugin_host/plugin_host.h"
#include "settings/settings_file.h"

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

// Every thread of this process by id: its name and CPU seconds so far, read from
// /proc/self/task/*/schedstat (nanoseconds, unlike the clock ticks of stat).
struct ThreadCpu {
    std::string name;
    double cpu = 0;
};
std::map<long, ThreadCpu> ThreadsNow() {
    std::map<long, ThreadCpu> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        ThreadCpu thread;
        std::ifstream(task.path() / "comm") >> thread.name;
        double nanoseconds = 0;
        if (!(std::ifstream(task.path() / "schedstat") >> nanoseconds)) continue;
        thread.cpu = nanoseconds * 1e-9;
        threads[std::atol(task.path().filename().c_str())] = thread;
    }
    return threads;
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
    static std::atomic<long> renderThread;     // the thread id of the last render

  private:
    static int Render(void* self, double* buffer, int count, int channels) {
        auto* out = static_cast<TimedOutput*>(self);
        const double before = ThreadCpuSeconds();
        const int result = out->callback_(out->context_, buffer, count, channels);
        const double after = ThreadCpuSeconds();
        renderThread.store(static_cast<long>(gettid()));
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
std::atomic<long> TimedOutput::renderThread{0};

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
    // Each thread's CPU within the run (threads that ended before its close are missing).
    std::vector<std::pair<std::string, double>> threads;
};

// What each thread spent between two snapshots, named by role where the bench knows it.
std::vector<std::pair<std::string, double>> ThreadsSpent(const std::map<long, ThreadCpu>& before,
                                                         const std::map<long, ThreadCpu>& after) {
    std::vector<std::pair<std::string, double>> spent;
    for (const auto& [id, thread] : after) {
        const auto earlier = before.find(id);
        const double cpu = thread.cpu - (earlier == before.end() ? 0.0 : earlier->second.cpu);
        std::string role = thread.name;
        if (id == getpid()) role = "main";
        if (id == TimedOutput::renderThread.load()) role = "render (" + thread.name + ")";
        spent.emplace_back(role + " [" + std::to_string(id) + "]", cpu);
    }
    return spent;
}

// Plays the files, as the rows of one playlist, through the engine to the Null output
// until playback stops by itself.
PlayFigures PlayThroughEngine(SettingsFile& settings, const std::vector<std::string>& paths,
                              bool gapless = true) {
    TimedOutput::callbackTotal.store(0.0);
    TimedOutput::threadTotal.store(0.0);
    playback::Player player;
    playback::AudioSystem system(
        player, settings,
        playback::AudioSystemOptions{[](const char* name) -> quorvel::AudioOutput* {
            quorvel::AudioOutput* inner = host::CreateAudioStreamer(name);
            return inner ? new TimedOutput(inner) : nullptr;
        }});
    system.Start(nullptr);
    TimedOutput::renderThread.store(0);
    const std::map<long, ThreadCpu> threadsBefore = ThreadsNow();
    const double cpu = CpuSeconds();
    const double mainCpu = ThreadCpuSeconds();
    const auto wall = Clock::now();
    {
        PlayerLockGuard lock(PlayerLock());
        player.pathList() = paths;
        playback::PlaybackSettings playbackSettings;
        playbackSettings.gapless = gapless;
        player.SetPlaybackSettings(playbackSettings);
        player.PlayTrack(0, true);
    }
    // Asked twice a second: each look costs the bench's own thread a wake-up, which a
    // tenth-second poll made a third of the whole process's figure on this machine.
    for (bool playing = true; playing;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PlayerLockGuard lock(PlayerLock());
        playing = player.isLoaded();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - wall).count();
    PlayFigures f;
    const std::map<long, ThreadCpu> threadsAfter = ThreadsNow();
    f.threads = ThreadsSpent(threadsBefore, threadsAfter);
    f.process = {CpuSeconds() - cpu, seconds};
    f.outputThread = {TimedOutput::threadTotal.load(), seconds};
    // An output whose render thread outlives one start (PipeWire's real-time loop belongs
    // to the process's one connection) is measured from the snapshot before the run.
    const auto render = threadsAfter.find(TimedOutput::renderThread.load());
    const auto renderBefore = threadsBefore.find(TimedOutput::renderThread.load());
    if (render != threadsAfter.end() && renderBefore != threadsBefore.end()) {
        f.outputThread.cpu = render->second.cpu - renderBefore->second.cpu;
    }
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

// A private PulseAudio server with one null sink, so that the PulseAudio output can be
// measured with the server's own CPU beside it. Absent when `pulseaudio` is not installed.
class PrivateServer {
  public:
    explicit PrivateServer(const std::string& folder) {
        const std::string socket = folder + "/native";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            setenv("HOME", folder.c_str(), 1);
            const std::string native =
                "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--log-target=stderr", "--log-level=error", "-L",
                   "module-null-sink sink_name=bench rate=44100", "-L", native.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
                ready_ = true;
                return;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PrivateServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
    }
    bool ready() const { return ready_; }
    // The server's CPU seconds so far (user + system).
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
        double user = 0, system = 0;
        fields >> user >> system;
        return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

void PrintPlay(const char* what, const PlayFigures& play, double seconds) {
    std::printf("%s:\n", what);
    Print("  whole process", play.process, seconds);
    Print("  output thread (pacing or device + callbacks)", play.outputThread, seconds);
    Print("    of which render callbacks", play.callbacks, seconds);
    Print("  decoding thread (decode + cycles + FIFO)", play.decodingThread, seconds);
}

// The device runs also show every thread on its own: which of the output library's threads
// (event loop, real-time loop) costs what beside the engine's.
void PrintThreads(const PlayFigures& play, double seconds) {
    for (const auto& [name, cpu] : play.threads) {
        Print(("    thread " + name).c_str(), Figure{cpu, play.process.wall}, seconds);
    }
}

// The "PulseAudio" output to the private server's null sink, measured as the PipeWire
// output below: after a warm-up, the server's CPU beside the player's.
void MeasurePulse(SettingsFile& settings, const quorvel::fixtures::TempDir& dir,
                  const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& warmUp, double seconds) {
    PrivateServer server(dir.path());
    if (!server.ready()) {
        std::printf("PulseAudio: no private server (is pulseaudio installed?)\n");
        return;
    }
    settings.WriteString("preferences", "audio_system_name", "PulseAudio");
    settings.WriteString("pulse", "sink", "bench");
    PlayThroughEngine(settings, {warmUp});
    for (const auto& [name, path] : files) {
        const double serverBefore = server.CpuSeconds();
        const PlayFigures play = PlayThroughEngine(settings, {path});
        const Figure serverCpu{server.CpuSeconds() - serverBefore, play.process.wall};
        PrintPlay((name + " through the engine to PulseAudio").c_str(), play, seconds);
        PrintThreads(play, seconds);
        Print("  PulseAudio server", serverCpu, seconds);
        Print("  player + server", Figure{play.process.cpu + serverCpu.cpu, play.process.wall},
              seconds);
    }
}

// The "PipeWire" output to a private server's null sink, the server's CPU (pipewire and
// its session manager, wireplumber) beside the player's.
void MeasurePipeWire(SettingsFile& settings, const quorvel::fixtures::TempDir& dir,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     const std::string& warmUp, double seconds) {
    using quorvel::fixtures::PrivatePipeWire;
    if (!PrivatePipeWire::Installed()) {
        std::printf("PipeWire: no private server (are pipewire and wireplumber installed?)\n");
        return;
    }
    const std::string folder = dir.file("pipewire");
    std::filesystem::create_directory(folder);
    // At the files' rate, as the PulseAudio server's null sink above: nothing resampled.
    PrivatePipeWire server(folder, kRate);
    if (!server.ready()) {
        std::printf("PipeWire: the private server did not start\n");
        return;
    }
    settings.WriteString("preferences", "audio_system_name", "PipeWire");
    settings.WriteString("pipewire", "node", PrivatePipeWire::kSinkName);
    PlayThroughEngine(settings, {warmUp});
    for (const auto& [name, path] : files) {
        const double serverBefore = server.CpuSeconds();
        const PlayFigures play = PlayThroughEngine(settings, {path});
        const Figure serverCpu{server.CpuSeconds() - serverBefore, play.process.wall};
        PrintPlay((name + " through the engine to PipeWire").c_str(), play, seconds);
        PrintThreads(play, seconds);
        Print("  PipeWire server (pipewire + wireplumber)", serverCpu, seconds);
        Print("  player + server", Figure{play.process.cpu + serverCpu.cpu, play.process.wall},
              seconds);
    }
}

// The tone in the formats with decoders of their own beyond FLAC and MP3; those whose
// encoding fails (a tool missing) are left out with a line saying so.
struct EncodedFile {
    std::string title;
    std::string path;
};

std::vector<EncodedFile> EncodeFiles(const quorvel::fixtures::TempDir& dir,
                                     const quorvel::fixtures::ToneSpec& tone) {
    namespace fx = quorvel::fixtures;
    std::vector<EncodedFile> files;
    for (const auto& [title, name, codec] :
         {std::tuple{"Ogg Vorbis (q4)", "tone.ogg", fx::Codec::kVorbis},
          std::tuple{"Opus (96 kbit/s, 48 kHz)", "tone.opus", fx::Codec::kOpus},
          std::tuple{"AAC (128 kbit/s M4A)", "tone.m4a", fx::Codec::kAac}}) {
        fx::EncodeSpec encoding;
        encoding.tone = tone;
        encoding.codec = codec;
        if (fx::EncodeTone(dir.file(name), encoding)) {
            files.push_back({title, dir.file(name)});
        } else {
            std::printf("%s: could not be encoded, left out\n", title);
        }
    }
    return files;
}

// The engine alone and through the Null output: decoding, pacing, idle, every format.
void MeasureNull(SettingsFile& settings, quorvel::fixtures::TempDir& dir,
                 const quorvel::fixtures::ToneSpec& tone, const std::string& flac,
                 const std::string& mp3, double seconds, double speed) {
    const std::vector<EncodedFile> encoded = EncodeFiles(dir, tone);
    std::printf("%.0f s of 44.1 kHz stereo FLAC and MP3 (192 kbit/s), outputs at %g x real time\n",
                seconds, speed);
    const Figure decode = DecodeAlone(flac);
    const Figure null = NullOutputAlone(seconds, speed);
    const Figure idle = IdleEngine(settings, seconds / speed);
    const PlayFigures flacNull = PlayThroughEngine(settings, {flac});
    const PlayFigures mp3Null = PlayThroughEngine(settings, {mp3});
    // The same tone as an album of ten tracks, with and without gapless track changes.
    std::vector<std::string> album;
    for (int i = 0; i < 10; ++i) {
        quorvel::fixtures::ToneSpec part = tone;
        part.firstFrame = std::llround(seconds * kRate * i / 10);
        part.seconds = seconds * (i + 1) / 10;
        album.push_back(dir.file("track" + std::to_string(i) + ".flac"));
        if (!quorvel::fixtures::WriteFlacTone(album.back(), part)) return;
    }
    const PlayFigures albumGapless = PlayThroughEngine(settings, album, true);
    const PlayFigures albumApart = PlayThroughEngine(settings, album, false);
    // The FFmpeg plugin loads its libraries on the first file it is asked to open: a cost
    // once per run, not per second of audio, so it is taken (and shown) before the
    // playback figures.
    std::vector<std::pair<std::string, Figure>> firstOpen;
    for (const EncodedFile& file : encoded) {
        const double cpu = CpuSeconds();
        const auto wall = Clock::now();
        delete host::CreatePcmSource(file.path.c_str());
        firstOpen.emplace_back(file.title,
                               Figure{CpuSeconds() - cpu,
                                      std::chrono::duration<double>(Clock::now() - wall).count()});
    }
    std::vector<std::pair<std::string, PlayFigures>> encodedNull;
    for (const EncodedFile& file : encoded) {
        encodedNull.emplace_back(file.title, PlayThroughEngine(settings, {file.path}));
    }

    Print("decoding FLAC alone", decode, seconds);
    Print("Null output alone (pacing thread)", null, seconds);
    Print("idle engine (nothing loaded)", idle, seconds);
    std::printf("idle engine: %.3f CPU s per hour\n", idle.cpu / idle.wall * 3600.0);
    PrintPlay("FLAC through the engine to Null", flacNull, seconds);
    const Figure overhead{flacNull.callbacks.cpu + flacNull.decodingThread.cpu - decode.cpu,
                          flacNull.process.wall};
    Print("  engine overhead (callbacks + thread - decode)", overhead, seconds);
    PrintPlay("MP3 through the engine to Null", mp3Null, seconds);
    PrintPlay("FLAC as 10 tracks, gapless, to Null", albumGapless, seconds);
    PrintPlay("FLAC as 10 tracks, gapless off, to Null", albumApart, seconds);
    for (const auto& [title, open] : firstOpen) {
        std::printf("first open of the %s file: %.3f CPU s, %.3f s wall (once per run)\n",
                    title.c_str(), open.cpu, open.wall);
    }
    for (const auto& [title, play] : encodedNull) {
        PrintPlay((title + " through the engine to Null").c_str(), play, seconds);
    }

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
    // Another program folder (QUORVEL_BIN_DIR) measures other builds of the plugins.
    const char* bin = std::getenv("QUORVEL_BIN_DIR");
    env.programFolder = std::string(bin ? bin : QUORVEL_BIN_DIR) + "/";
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
    tone.noise = 0.0;  // a pure tone, as in the earlier figures
    const std::string flac = dir.file("tone.flac");
    const std::string mp3 = dir.file("tone.mp3");
    quorvel::fixtures::Mp3Spec mp3Spec;
    mp3Spec.tone = tone;
    mp3Spec.kbps = 192;
    if (!quorvel::fixtures::WriteFlacTone(flac, tone) ||
        !quorvel::fixtures::WriteMp3Tone(mp3, mp3Spec)) {
        std::fprintf(stderr, "could not write the test files in %s\n", dir.path().c_str());
        return 1;
    }

    // A few seconds played before a server's figures are taken: the server's own start-up
    // (wireplumber's above all) and its first stream's setup are not per second of audio.
    quorvel::fixtures::ToneSpec warmTone = tone;
    warmTone.seconds = 3;
    const std::string warmUp = dir.file("warm-up.flac");
    if (!quorvel::fixtures::WriteFlacTone(warmUp, warmTone)) {
        std::fprintf(stderr, "could not write the test files in %s\n", dir.path().c_str());
        return 1;
    }
    const std::vector<std::pair<std::string, std::string>> files{{"FLAC", flac}, {"MP3", mp3}};

    const bool devicesOnly = argc > 3 && std::string(argv[3]) == "devices";
    if (!devicesOnly) MeasureNull(settings, dir, tone, flac, mp3, seconds, speed);

    MeasurePulse(settings, dir, files, warmUp, seconds);
    // ALSA's "null" device takes audio as fast as it is written: the output's own pacing,
    // periods and poll are what is measured (always at real time, whatever the speed).
    settings.WriteString("preferences", "audio_system_name", "ALSA");
    settings.WriteString("alsa", "device", "null");
    const PlayFigures alsa = PlayThroughEngine(settings, {flac});
    PrintPlay("FLAC through the engine to ALSA (\"null\" device)", alsa, seconds);
    PrintThreads(alsa, seconds);
    MeasurePipeWire(settings, dir, files, warmUp, seconds);
    if (!ui.messages.empty()) std::printf("message: %s\n", ui.messages.back().text.c_str());
    host::UnloadPlugins();
    return 0;
}
