// CPU cost of the transport strip's refresh: the real program plays a FLAC file through the
// "Null" output for 30 s (by default) on a private X server (Xvfb), once with its window
// shown and once with it hidden, and prints the process's CPU seconds per second of audio
// for both and their difference. The strip refreshes every 90 ms in both runs; only the
// shown window paints, so the difference is what its repaints cost.
//
// Usage: bench_transport_bench [seconds of audio per run, default 30]
// Needs Xvfb. CPU time is the program's own (all its threads, from /proc), counted from a
// few seconds after the start, once playback runs, for the given number of seconds; the
// Null output plays in real time, so wall seconds are audio seconds.
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio_fixtures.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSettleMs = 3000;  // start-up and the first prebuffer, not counted

// CPU seconds of process `pid` so far, or -1: the scheduler's nanosecond count of each of
// its threads (/proc/PID/task/TID/schedstat), summed. The clock ticks of /proc/PID/stat
// are 10 ms, too coarse for a difference of a few milliseconds per second.
double ProcessCpuSeconds(qint64 pid) {
    fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double total = 0;
    bool any = false;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long onCpuNs = 0;
        if (in >> onCpuNs) {
            total += static_cast<double>(onCpuNs) * 1e-9;
            any = true;
        }
    }
    return any ? total : -1;
}

// A display number nobody uses.
int FreeDisplay() {
    for (int n = 140; n < 240; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return n;
    }
    return -1;
}

struct World {
    fs::path root, program, track;
    int display = -1;
};

QProcessEnvironment Environment(const World& w, const std::string& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString(":%1").arg(w.display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("HOME", QString::fromStdString((w.root / "home").string()));
    env.remove("XDG_CONFIG_HOME");
    return env;
}

void ResetSettings(const World& w) {
    fs::remove_all(w.program / "portable");
    fs::create_directories(w.program / "portable");
    std::ofstream ini(w.program / "portable" / "quorvel.ini");
    ini << "[preferences]\naudio_system_name=Null\n";
}

// Plays the track for `seconds` and returns the program's CPU seconds per audio second.
double Run(const World& w, bool hidden, int seconds) {
    ResetSettings(w);
    fs::path runtime = w.root / (hidden ? "run_hidden" : "run_shown");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    QProcessEnvironment env = Environment(w, runtime.string());
    QString exe = QString::fromStdString((w.program / "quorvel").string());

    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args{"--add", QString::fromStdString(w.track.string()), "--play"};
    if (hidden) args << "--hide";
    player.start(exe, args);
    if (!player.waitForStarted(10000)) return -1;
    QThread::msleep(kSettleMs);
    double before = ProcessCpuSeconds(player.processId());
    Clock::time_point start = Clock::now();
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
    double after = ProcessCpuSeconds(player.processId());
    double wall = std::chrono::duration<double>(Clock::now() - start).count();

    QProcess exit;
    exit.setProcessEnvironment(env);
    exit.start(exe, {"--exit"});
    exit.waitForFinished(20000);
    if (!player.waitForFinished(20000)) player.kill();
    if (before < 0 || after < 0) return -1;
    return (after - before) / wall;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    World w;
    char tmpl[] = "/tmp/qbench_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    w.root = tmpl;
    w.program = w.root / "prog";
    fs::copy(QUORVEL_BIN_DIR, w.program, fs::copy_options::recursive);
    fs::create_directories(w.root / "home");
    w.track = w.root / "track.flac";
    quorvel::fixtures::ToneSpec tone = quorvel::fixtures::Tone(44100, 2, 440.0, seconds + 15.0);
    tone.noise = 0.05;
    if (!quorvel::fixtures::WriteFlacTone(w.track.string(), tone)) {
        std::fprintf(stderr, "cannot write the track\n");
        return 1;
    }

    w.display = FreeDisplay();
    QProcess xvfb;
    xvfb.start("Xvfb",
               {QString(":%1").arg(w.display), "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    if (w.display < 0 || !xvfb.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        fs::remove_all(w.root);
        return 1;
    }
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(w.display)); ++i)
        QThread::msleep(50);

    std::printf("transport strip, %d s of audio through the Null output per run\n", seconds);
    double shown = Run(w, false, seconds);
    std::printf("window shown:  %.5f CPU s per audio s\n", shown);
    double hidden = Run(w, true, seconds);
    std::printf("window hidden: %.5f CPU s per audio s\n", hidden);
    std::printf("difference:    %.5f CPU s per audio s\n", shown - hidden);

    xvfb.terminate();
    if (!xvfb.waitForFinished(10000)) xvfb.kill();
    fs::remove_all(w.root);
    return shown < 0 || hidden < 0 ? 1 : 0;
}
