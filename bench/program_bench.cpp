// The whole program measured from outside, as a user meets it: the real binary run from a
// copy of a program folder in portable mode, headless (offscreen), with the "Null" output
// and otherwise empty settings, in a private world of its own (runtime folder, home, session
// bus, PulseAudio server). Prints start to ready, idle memory and CPU, a forwarding start,
// CPU while playing, the load of large autosaved playlists and the add of a tree of real
// tagged files. Figures only; nothing is asserted.
//
// Usage: bench_program_bench [--program-folder DIR] [--only NAME ...] [--rows N]
//          [--idle-seconds S] [--play-seconds S] [--tree-files N] [--no-bus]
// NAME: start, idle, forward, play, pulse, load, add. DIR defaults to the build's program
// folder, so an older build kept elsewhere can be measured the same way. A private session
// bus runs unless --no-bus: a desktop session has one, and the desktop interface (MPRIS)
// costs CPU only when it does.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "program_bench.h"
#include "realistic_playlist.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ---- options ------------------------------------------------------------------------

struct Options {
    fs::path programFolder = QUORVEL_BIN_DIR;
    std::set<std::string> only;
    int rows = 10000;
    int largeRows = 100000;
    double idleSeconds = 60;
    double playSeconds = 60;
    int treeFiles = 10000;
    bool bus = true;

    bool Wants(const std::string& name) const { return only.empty() || only.count(name) > 0; }
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--program-folder" && hasValue)
            o.programFolder = argv[++i];
        else if (a == "--only" && hasValue)
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) o.only.insert(argv[++i]);
        else if (a == "--rows" && hasValue)
            o.rows = std::atoi(argv[++i]);
        else if (a == "--idle-seconds" && hasValue)
            o.idleSeconds = std::atof(argv[++i]);
        else if (a == "--play-seconds" && hasValue)
            o.playSeconds = std::atof(argv[++i]);
        else if (a == "--tree-files" && hasValue)
            o.treeFiles = std::atoi(argv[++i]);
        else if (a == "--no-bus")
            o.bus = false;
        else
            return false;
    }
    return o.rows > 0 && o.treeFiles > 0 && o.idleSeconds > 0 && o.playSeconds > 0;
}

// ---- children: every process the bench starts is ended when it ends ------------------

std::vector<pid_t> g_children;

void KillChildren() {
    for (pid_t pid : g_children) {
        if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    }
    g_children.clear();
}

// The temporary folders to remove should the bench be interrupted.
char g_world[64], g_scratch[256];

// Only async-signal-safe calls: the children are killed and reaped, and `rm` takes the
// process's place to remove the temporary folders.
void OnSignal(int) {
    for (pid_t pid : g_children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (g_world[0])
        execl("/bin/rm", "rm", "-rf", g_world, g_scratch[0] ? g_scratch : g_world,
              static_cast<char*>(nullptr));
    _exit(130);
}

void Forget(pid_t pid) {
    g_children.erase(std::remove(g_children.begin(), g_children.end(), pid), g_children.end());
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The pause between two looks at something being waited for: short at first, for the
// resolution of short waits, longer later, so that looking costs the machine nothing.
void PollPause(Clock::time_point start) {
    Sleep(std::clamp(Since(start) / 200, 0.0002, 0.002));
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits up to `seconds` for `pid` to end; its rusage lands in `usage`. False on timeout.
bool WaitFor(pid_t pid, double seconds, rusage* usage = nullptr, int* status = nullptr) {
    const auto start = Clock::now();
    for (;;) {
        int st = 0;
        rusage ru{};
        const pid_t got = wait4(pid, &st, WNOHANG, &ru);
        if (got == pid || got < 0) {
            Forget(pid);
            if (usage) *usage = ru;
            if (status) *status = st;
            return true;
        }
        if (Since(start) > seconds) return false;
        PollPause(start);
    }
}

// ---- /proc ---------------------------------------------------------------------------

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// User + system CPU seconds of the whole process, ended threads included.
double ProcessCpu(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ResidentMiB(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/status");
    const size_t at = text.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 6) / 1024.0;
}

// ---- the private world ---------------------------------------------------------------

// A temporary root (directly under /tmp: the socket's path must stay short) holding the
// copied program folder, a runtime folder and a home, and optionally a session bus.
class World {
  public:
    World(const fs::path& programFolder, bool bus) {
        char tmpl[] = "/tmp/qpb_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        root_ = tmpl;
        std::strncpy(g_world, tmpl, sizeof g_world - 1);
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(root_ / "home");
        fs::copy(programFolder, program(), fs::copy_options::recursive);
        env_ = {"XDG_RUNTIME_DIR=" + (root_ / "run").string(), "HOME=" + (root_ / "home").string(),
                "QT_QPA_PLATFORM=offscreen"};
        if (bus) StartBus();
    }
    ~World() {
        KillChildren();
        if (!root_.empty()) fs::remove_all(root_);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool ok() const { return !root_.empty() && fs::exists(program() / "quorvel"); }
    fs::path program() const { return root_ / "prog"; }
    fs::path portable() const { return program() / "portable"; }
    fs::path socket() const { return root_ / "run" / "quorvel_superhost"; }
    bool hasBus() const { return !bus_.empty(); }
    const std::string& bus() const { return bus_; }
    void AddEnv(const std::string& entry) { env_.push_back(entry); }

    // Empty settings but for `ini`: whatever an earlier start saved is gone.
    void ResetSettings(const std::string& ini = "[preferences]\naudio_system_name=Null\n") {
        fs::remove_all(portable());
        fs::create_directories(portable());
        std::ofstream(portable() / "quorvel.ini", std::ios::binary) << ini;
    }

    // Starts `file` with `args` in the world (its current folder is the root); output goes
    // to the root's log.
    pid_t Spawn(const std::string& file, const std::vector<std::string>& args) const {
        std::vector<std::string> env = Environment();
        std::vector<char*> argv{const_cast<char*>(file.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const std::string log = (root_ / "log.txt").string();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(root_.c_str()) != 0) _exit(127);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execvpe(file.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (pid > 0) g_children.push_back(pid);
        return pid;
    }
    pid_t SpawnProgram(const std::vector<std::string>& args) const {
        return Spawn((program() / "quorvel").string(), args);
    }

  private:
    // The bench's own environment with the world's variables in place of its own.
    std::vector<std::string> Environment() const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            bool replaced = key == "XDG_CONFIG_HOME" || key == "DBUS_SESSION_BUS_ADDRESS" ||
                            key == "PULSE_SERVER" || key == "DISPLAY" || key == "WAYLAND_DISPLAY";
            for (const std::string& own : env_)
                replaced = replaced || own.compare(0, key.size() + 1, key + "=") == 0;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), env_.begin(), env_.end());
        return env;
    }

    // A desktop session has a bus, and the program's desktop interface runs only with one.
    void StartBus() {
        const std::string socket = (root_ / "run" / "bus").string();
        const std::string address = "unix:path=" + socket;
        const pid_t pid = Spawn("dbus-daemon", {"--session", "--nofork", "--address=" + address});
        for (int i = 0; i < 200 && pid > 0; ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                bus_ = address;
                env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
                return;
            }
            if (WaitFor(pid, 0)) return;
            Sleep(0.01);
        }
    }

    fs::path root_;
    std::vector<std::string> env_;
    std::string bus_;
};

// ---- the instance channel, spoken as a later start speaks it --------------------------

enum : uint32_t { kAddFile = 1, kPlay = 6, kShow = 9 };

int Connect(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return fd;
    ::close(fd);
    return -1;
}

// One frame (code, payload size, payload; little-endian) and its acknowledgement byte,
// which comes only once the instance has carried the command out.
bool Send(int fd, uint32_t code, const std::string& payload = std::string()) {
    std::string frame(8, '\0');
    const uint32_t size = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) {
        frame[i] = static_cast<char>(code >> (8 * i));
        frame[4 + i] = static_cast<char>(size >> (8 * i));
    }
    frame += payload;
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return false;
    char ack = 0;
    return ::recv(fd, &ack, 1, 0) == 1;
}

struct Instance {
    pid_t pid = -1;
    double socketSeconds = 0;  // exec to the socket accepting a connection
    double readySeconds = 0;   // exec to a forwarded command carried out (the window is ready)
    double readyCpu = 0;       // CPU seconds the instance used until then (a busy machine
                               // stretches the times, not this)
};

// Starts the program and waits until it listens and then until it answers a forwarded
// "show", which it carries out only once its main window is ready.
Instance StartInstance(const World& world, const std::vector<std::string>& args = {}) {
    Instance in;
    const auto start = Clock::now();
    in.pid = world.SpawnProgram(args);
    int fd = -1;
    while (in.pid > 0 && (fd = Connect(world.socket())) < 0) {
        if (Since(start) > 60 || WaitFor(in.pid, 0)) {
            std::printf("  the program did not start (see its log)\n");
            in.pid = -1;
            return in;
        }
        PollPause(start);
    }
    in.socketSeconds = Since(start);
    if (!Send(fd, kShow)) std::printf("  the instance refused a forwarded show\n");
    in.readySeconds = Since(start);
    in.readyCpu = ProcessCpu(in.pid);
    ::close(fd);
    return in;
}

// Ends the instance the way a user does, with a forwarded "--exit".
void ExitInstance(const World& world, Instance& in) {
    if (in.pid <= 0) return;
    const pid_t exiter = world.SpawnProgram({"--exit"});
    WaitFor(exiter, 30);
    if (!WaitFor(in.pid, 60)) {
        std::printf("  the instance did not exit; killed\n");
        kill(in.pid, SIGKILL);
        WaitFor(in.pid, 10);
    }
    in.pid = -1;
}

// ---- figures -------------------------------------------------------------------------

// Start to ready with the settings as they are, median of `runs`, after one start not counted.
Instance MedianStart(World& world, int runs, const std::string& playlist = std::string()) {
    std::vector<double> socket, ready, cpu;
    for (int i = -1; i < runs; ++i) {
        world.ResetSettings();
        if (!playlist.empty()) fs::copy_file(playlist, world.portable() / "quorvel.qpl");
        Instance in = StartInstance(world);
        if (in.pid <= 0) return in;
        if (i >= 0) {
            socket.push_back(in.socketSeconds);
            ready.push_back(in.readySeconds);
            cpu.push_back(in.readyCpu);
        }
        ExitInstance(world, in);
    }
    Instance m;
    m.socketSeconds = Median(socket);
    m.readySeconds = Median(ready);
    m.readyCpu = Median(cpu);
    return m;
}

Instance MeasureStart(World& world) {
    std::printf("start to ready, empty settings (median of 5 starts)\n");
    const Instance m = MedianStart(world, 5);
    std::printf("  exec to socket listening        %8.1f ms\n", m.socketSeconds * 1000);
    std::printf("  exec to ready (window shown)    %8.1f ms\n", m.readySeconds * 1000);
    std::printf("  CPU used until ready            %8.1f ms\n", m.readyCpu * 1000);
    return m;
}

void MeasureIdle(World& world, double idleSeconds) {
    std::printf("idle, empty playlist, window shown, nothing playing\n");
    world.ResetSettings();
    Instance in = StartInstance(world);
    if (in.pid <= 0) return;
    Sleep(5);
    std::printf("  resident after 5 s idle         %8.1f MB\n", ResidentMiB(in.pid));
    const double cpu = ProcessCpu(in.pid);
    const auto start = Clock::now();
    Sleep(idleSeconds);
    const double used = ProcessCpu(in.pid) - cpu, wall = Since(start);
    std::printf("  CPU over %.0f s idle             %8.3f CPU s  (%.2f CPU s per hour)\n", wall,
                used, used / wall * 3600);
    std::printf("  resident after the idle time    %8.1f MB\n", ResidentMiB(in.pid));
    ExitInstance(world, in);
}

void MeasureForwarding(World& world) {
    std::printf("a forwarding start: quorvel --show while an instance runs (median of 10)\n");
    world.ResetSettings();
    Instance in = StartInstance(world);
    if (in.pid <= 0) return;
    Sleep(1);
    std::vector<double> times, peaks, cpu;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        const pid_t pid = world.SpawnProgram({"--show"});
        rusage usage{};
        int status = 0;
        if (!WaitFor(pid, 30, &usage, &status)) break;
        times.push_back(Since(start));
        peaks.push_back(static_cast<double>(usage.ru_maxrss) / 1024.0);
        cpu.push_back(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("  the forwarding start ended with status %d\n", status);
    }
    std::printf("  exec to exit                    %8.2f ms\n", Median(times) * 1000);
    std::printf("  CPU used (user + system)        %8.2f ms\n", Median(cpu) * 1000);
    std::printf("  peak resident (ru_maxrss)       %8.2f MB\n", Median(peaks));
    ExitInstance(world, in);
}

std::string PlaybackStatus(const World& world) {
    if (!world.hasBus()) return "unknown (no session bus)";
    const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + world.bus() +
                                "' dbus-send --session --print-reply "
                                "--dest=org.mpris.MediaPlayer2.quorvel /org/mpris/MediaPlayer2 "
                                "org.freedesktop.DBus.Properties.Get "
                                "string:org.mpris.MediaPlayer2.Player string:PlaybackStatus "
                                "2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "unknown";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    for (const char* status : {"Playing", "Paused", "Stopped"})
        if (out.find(status) != std::string::npos) return status;
    return "unknown";
}

struct PlayFigure {
    double cpu = 0, serverCpu = 0, wall = 0;
    std::string status;
};

// Plays `file` (longer than `seconds`) from an instance started with `ini` and measures the
// process (and `server`'s) CPU over `seconds` of playing.
PlayFigure Play(World& world, const std::string& ini, const std::string& file, double seconds,
                pid_t server = -1) {
    PlayFigure f;
    world.ResetSettings(ini);
    Instance in = StartInstance(world);
    if (in.pid <= 0) return f;
    Sleep(1);
    const int fd = Connect(world.socket());
    const bool sent = fd >= 0 && Send(fd, kAddFile, file + '\0') && Send(fd, kPlay);
    if (fd >= 0) ::close(fd);
    if (!sent) std::printf("  the instance refused the file or the play command\n");
    Sleep(1);  // past the start of playback
    const double cpu = ProcessCpu(in.pid), serverCpu = server > 0 ? ProcessCpu(server) : 0;
    const auto start = Clock::now();
    Sleep(seconds);
    f.cpu = ProcessCpu(in.pid) - cpu;
    f.serverCpu = server > 0 ? ProcessCpu(server) - serverCpu : 0;
    f.wall = Since(start);
    f.status = PlaybackStatus(world);
    ExitInstance(world, in);
    return f;
}

void PrintPlay(const char* what, const PlayFigure& f) {
    std::printf("  %-30s %8.3f CPU s over %.1f s  %.5f CPU s per audio s  (at the end: %s)\n",
                what, f.cpu, f.wall, f.cpu / f.wall, f.status.c_str());
}

void MeasurePlayNull(World& world, const bench::PlayFiles& files, double seconds) {
    std::printf("playing to the Null output, whole process\n");
    const std::string ini = "[preferences]\naudio_system_name=Null\n";
    PrintPlay("FLAC", Play(world, ini, files.flac, seconds));
    PrintPlay("MP3", Play(world, ini, files.mp3, seconds));
}

void MeasurePlayPulse(World& world, const bench::PlayFiles& files, double seconds,
                      const fs::path& folder) {
    std::printf("playing FLAC to PulseAudio (a private server with a null sink)\n");
    const std::string socket = (folder / "native").string();
    const pid_t server = world.Spawn(
        "pulseaudio",
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
         "--log-target=stderr", "--log-level=error", "-L", "module-null-sink sink_name=bench rate=44100",
         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    bool ready = false;
    for (int i = 0; i < 200 && server > 0 && !ready; ++i) {
        ready = access(socket.c_str(), F_OK) == 0;
        if (!ready && WaitFor(server, 0)) break;
        if (!ready) Sleep(0.02);
    }
    if (!ready) {
        std::printf("  skipped: no private PulseAudio server (is pulseaudio installed?)\n");
        return;
    }
    world.AddEnv("PULSE_SERVER=unix:" + socket);
    const PlayFigure f = Play(
        world, "[preferences]\naudio_system_name=PulseAudio\n[pulse]\nsink=bench\n", files.flac,
        seconds, server);
    PrintPlay("player", f);
    std::printf("  %-30s %8.3f CPU s  %.5f CPU s per audio s\n", "server", f.serverCpu,
                f.serverCpu / f.wall);
    std::printf("  %-30s %.5f CPU s per audio s\n", "player + server",
                (f.cpu + f.serverCpu) / f.wall);
    kill(server, SIGTERM);
    WaitFor(server, 10);
}

void MeasureLoad(World& world, int rows, const Instance& empty, const fs::path& folder) {
    const std::string playlist = (folder / ("rows-" + std::to_string(rows) + ".qpl")).string();
    bench::WriteAutosave(playlist, (folder / "Music").string(), rows);
    const Instance m = MedianStart(world, 3, playlist);
    std::printf("  %7d rows: start to ready %8.1f ms, minus an empty start %8.1f ms;"
                " CPU until ready %8.1f ms, minus an empty start's %8.1f ms\n",
                rows, m.readySeconds * 1000, (m.readySeconds - empty.readySeconds) * 1000,
                m.readyCpu * 1000, (m.readyCpu - empty.readyCpu) * 1000);
}

void MeasureAdd(World& world, const std::vector<std::string>& tree) {
    std::printf("adding %zu files: quorvel --add <each file> --show forwarded to the instance\n",
                tree.size());
    std::printf("  (the show is carried out once every row is in the list)\n");
    world.ResetSettings();
    Instance in = StartInstance(world);
    if (in.pid <= 0) return;
    Sleep(2);
    const double rss = ResidentMiB(in.pid), cpu = ProcessCpu(in.pid);
    std::vector<std::string> args{"--add"};
    args.insert(args.end(), tree.begin(), tree.end());
    args.push_back("--show");
    const auto start = Clock::now();
    const pid_t sender = world.SpawnProgram(args);
    if (!WaitFor(sender, 600)) std::printf("  the forwarding start did not end\n");
    const double wall = Since(start);
    const double used = ProcessCpu(in.pid) - cpu, grown = ResidentMiB(in.pid) - rss;
    Sleep(5);  // the autosave has written the rows meanwhile
    const double settled = ResidentMiB(in.pid) - rss;
    ExitInstance(world, in);
    const std::string saved = ReadText((world.portable() / "quorvel.qpl").string());
    size_t rows = 0;
    for (size_t at = saved.find("<PLAYLIST_ITEM"); at != std::string::npos;
         at = saved.find("<PLAYLIST_ITEM", at + 1))
        ++rows;
    const double n = static_cast<double>(rows ? rows : 1);
    std::printf("  request to last row             %8.3f s\n", wall);
    std::printf("  instance CPU meanwhile          %8.3f CPU s\n", used);
    std::printf("  resident growth per row         %8.3f KB at the last row, %.3f KB 5 s later\n",
                grown * 1024 / n, settled * 1024 / n);
    std::printf("  rows in the saved playlist      %8zu\n", rows);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_program_bench [--program-folder DIR] [--only NAME ...] "
                     "[--rows N] [--idle-seconds S] [--play-seconds S] [--tree-files N] [--no-bus]\n"
                     "NAME: start idle forward play pulse load add\n");
        return 2;
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("program folder: %s\n", fs::absolute(o.programFolder).c_str());
    World world(o.programFolder, o.bus);
    if (!world.ok()) {
        std::printf("no program in that folder\n");
        return 1;
    }
    std::printf("offscreen, portable settings, %s\n",
                world.hasBus() ? "a private session bus" : "no session bus");
    quorvel::fixtures::TempDir scratch;
    if (scratch.path().size() < sizeof g_scratch) std::strcpy(g_scratch, scratch.path().c_str());

    Instance empty;
    if (o.Wants("start") || o.Wants("load")) empty = MeasureStart(world);
    if (o.Wants("idle")) MeasureIdle(world, o.idleSeconds);
    if (o.Wants("forward")) MeasureForwarding(world);
    if (o.Wants("play") || o.Wants("pulse")) {
        const bench::PlayFiles files = bench::MakePlayFiles(scratch.path(), o.playSeconds + 4);
        if (o.Wants("play")) MeasurePlayNull(world, files, o.playSeconds);
        if (o.Wants("pulse")) MeasurePlayPulse(world, files, o.playSeconds, scratch.path());
    }
    if (o.Wants("load")) {
        std::printf("loading the autosaved playlist (median of 3 starts each)\n");
        MeasureLoad(world, o.rows, empty, scratch.path());
        MeasureLoad(world, o.largeRows, empty, scratch.path());
    }
    if (o.Wants("add")) {
        const std::vector<std::string> tree = bench::TaggedTree(o.treeFiles);
        if (!tree.empty()) MeasureAdd(world, tree);
    }
    KillChildren();
    return 0;
}
