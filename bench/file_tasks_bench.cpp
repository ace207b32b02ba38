// Adding a folder tree of short tagged FLAC and MP3 files, the way a user adds a music
// library: "Add folder" through the real main window (headless, the real plugins read the
// tags and the SHA-1 of every file), and the forwarded "--add" of the same files from a
// second start of the real program to a running one. The reading and "Add folder" run again
// on a tree of as many files of the other formats (Ogg Vorbis, Opus, AAC and ALAC in M4A,
// WavPack, WAV, AIFF in turn; mixed_tracks.h), so the cost per file of each tree can be
// compared. Every file is read once first, so the figures are those of a warm file cache.
//
// Usage: bench_file_tasks_bench [files, default 2000] [program folder, default the build's, or -]
//                               [add-folder: only "Add folder", e.g. under a profiler]
//                               [library: only "Add folder" of a library like a user's:
//                                albums of 50 files of about 190 KB, with the resident
//                                growth per row]
//
// Printed per run: wall seconds from the request to the last row in the list, and the CPU
// seconds spent meanwhile (all threads; for "--add" the running program's and the
// forwarding starts' together). "one by one" is the plain way for comparison: a worker
// adds the scanned files one at a time, each row read and appended on its own.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "mixed_tracks.h"
#include "playlist/folder_scan.h"
#include "playlist/row_reader.h"
#include "plugin_host/plugin_host.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "tagged_tracks.h"

#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
namespace ts = quorvel::test_support;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of process `pid` so far (all its threads, also ended ones), or -1.
double ProcessCpuSeconds(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Fields after the name: state is the first; utime and stime are the 12th and 13th.
    unsigned long long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) utime = std::stoull(field);
        if (i == 13) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The tree: artists, albums, tracks; FLAC and MP3 in turn.
std::vector<std::string> MakeTree(const std::string& music, int files) {
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const int artist = i / 100, album = i / 20 % 5, track = i % 20 + 1;
        const std::string folder =
            music + "/Artist " + std::to_string(artist) + "/Album " + std::to_string(album);
        fs::create_directories(folder);
        char name[64];
        std::snprintf(name, sizeof name, "/%02d - Song %d.%s", track, i, i % 2 ? "mp3" : "flac");
        ts::TrackTags tags{"Song " + std::to_string(i), "Artist " + std::to_string(artist),
                           "Album " + std::to_string(album), track, 1990 + album};
        if (!ts::WriteTaggedTrack(folder + name, tags)) {
            std::fprintf(stderr, "could not write %s\n", (folder + name).c_str());
            std::exit(1);
        }
        paths.push_back(folder + name);
    }
    return paths;
}

// A library like a user's: album folders of 50 files, FLAC and MP3 in turn, each about
// 190 KB (noisy FLAC of a second, MP3 of five seconds at 320 kbit/s), tagged by TagLib.
std::vector<std::string> MakeLibrary(const std::string& music, int files) {
    namespace fx = quorvel::fixtures;
    fx::ToneSpec tone = fx::Tone(44100, 2, 440.0, 1.0);
    tone.noise = 0.25;
    fx::Mp3Spec mp3;
    mp3.tone = fx::Tone(44100, 2, 440.0, 4.8);
    mp3.tone.noise = 0.25;
    mp3.kbps = 320;
    fs::create_directories(music);
    const std::string flacTemplate = music + "/template.flac.tmp";
    const std::string mp3Template = music + "/template.mp3.tmp";
    if (!fx::WriteFlacTone(flacTemplate, tone) || !fx::WriteMp3Tone(mp3Template, mp3)) {
        std::fprintf(stderr, "could not encode the templates\n");
        std::exit(1);
    }
    const std::vector<uint8_t> audio[2] = {fx::ReadBytes(mp3Template), fx::ReadBytes(flacTemplate)};
    fs::remove(flacTemplate);
    fs::remove(mp3Template);
    std::printf("file sizes: FLAC %zu bytes, MP3 %zu bytes\n", audio[1].size(), audio[0].size());
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const int album = i / 50, track = i % 50 + 1;
        const std::string folder = music + "/Artist " + std::to_string(album / 4) + "/Album " +
                                   std::to_string(album);
        fs::create_directories(folder);
        const bool flac = i % 2 == 0;
        char name[64];
        std::snprintf(name, sizeof name, "/%02d - Song %d.%s", track, i, flac ? "flac" : "mp3");
        const std::string path = folder + name;
        if (!fx::WriteBytes(path, audio[flac ? 1 : 0])) std::exit(1);
        auto fill = [&](TagLib::Tag* tag) {
            tag->setTitle(TagLib::String("Song " + std::to_string(i), TagLib::String::UTF8));
            tag->setArtist(TagLib::String("Artist " + std::to_string(album / 4), TagLib::String::UTF8));
            tag->setAlbum(TagLib::String("Album " + std::to_string(album), TagLib::String::UTF8));
            tag->setGenre("Rock");
            tag->setTrack(static_cast<unsigned>(track));
            tag->setYear(static_cast<unsigned>(1990 + album % 30));
        };
        bool saved = false;
        if (flac) {
            TagLib::FLAC::File file(path.c_str());
            fill(file.tag());
            saved = file.save();
        } else {
            TagLib::MPEG::File file(path.c_str());
            fill(file.tag());
            saved = file.save();
        }
        if (!saved) std::exit(1);
        paths.push_back(path);
    }
    return paths;
}

// Resident bytes of this process.
double ResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return 1024.0 * std::atof(line.c_str() + 6);
    return 0;
}

void WarmCache(const std::vector<std::string>& paths) {
    std::vector<char> buffer(1 << 16);
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
        }
    }
}

void Serve() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void Report(const char* what, int files, double wall, double cpu, int rows) {
    std::printf("%-44s %5d files: wall %.3f s, CPU %.3f s, %d rows; per file %.3f ms wall, "
                "%.3f ms CPU\n",
                what, files, wall, cpu, rows, 1000 * wall / files, 1000 * cpu / files);
    std::fflush(stdout);
}

// ---- "--add" through the real program ------------------------------------------------

bool Accepts(const fs::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof(addr.sun_path) - 1);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return connected;
}

int CountRows(const fs::path& playlist) {
    std::ifstream in(playlist);
    std::string line;
    int rows = 0;
    while (std::getline(in, line))
        if (line.rfind("  <PLAYLIST_ITEM", 0) == 0) ++rows;
    return rows;
}

void ForwardedAdd(const fs::path& programFolder, const fs::path& world,
                  const std::vector<std::string>& files) {
    const fs::path program = world / "prog";
    fs::create_directories(world);
    fs::copy(programFolder, program, fs::copy_options::recursive);
    fs::create_directories(program / "portable");
    std::ofstream(program / "portable" / "quorvel.ini")
        << "[preferences]\naudio_system_name=Null\n";
    fs::create_directories(world / "run");
    fs::permissions(world / "run", fs::perms::owner_all, fs::perm_options::replace);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((world / "run").string()));
    env.insert("HOME", QString::fromStdString(world.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString binary = QString::fromStdString((program / "quorvel").string());

    QProcess instance;
    instance.setProcessEnvironment(env);
    instance.start(binary, {});
    instance.waitForStarted();
    while (!Accepts(world / "run" / "quorvel_superhost")) QThread::msleep(20);
    QThread::msleep(500);  // the window is up and idle

    auto run = [&](const QStringList& args) {
        QProcess forwarder;
        forwarder.setProcessEnvironment(env);
        forwarder.start(binary, args);
        forwarder.waitForFinished(-1);
    };
    QStringList add{"--add"};
    for (const std::string& file : files) add << QString::fromStdString(file);

    const double instanceBefore = ProcessCpuSeconds(instance.processId());
    const double childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
    const Clock::time_point start = Clock::now();
    run(add);
    const double forwarderDone = Seconds(start);
    // A command after the files is carried out once all of them are in the list.
    run({"--stop"});
    const double wall = Seconds(start);
    const double cpu = ProcessCpuSeconds(instance.processId()) - instanceBefore +
                       CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    run({"--exit"});
    instance.waitForFinished(-1);
    const int rows = CountRows(program / "portable" / "quorvel.qpl");
    Report("forwarded --add (to the next command's end)", static_cast<int>(files.size()), wall, cpu,
           rows);
    std::printf("%-44s %5d files: wall %.3f s\n", "  of which the --add start itself",
                static_cast<int>(files.size()), forwarderDone);
}

// ---- "Add folder" in the main window -------------------------------------------------

struct Window {
    MainWindow state;
    std::unique_ptr<SettingsFile> settings;
    MainDialog* dialog = nullptr;
};

void OpenWindow(Window& window, const fs::path& folder) {
    std::ofstream(folder / "quorvel.ini") << "[preferences]\naudio_system_name=Null\n";
    window.settings = std::make_unique<SettingsFile>((folder / "quorvel.ini").string());
    MainWindowEnv env;
    env.settings = window.settings.get();
    env.programFolder = folder.string() + "/";
    env.settingsFolder = folder.string() + "/";
    env.postQuit = [](int) {};
    window.dialog = new MainDialog(window.state, env);
    window.dialog->Create();
    for (int i = 0; i < 50; ++i) Serve();
}

int Rows(Window& window) {
    return window.state.playlistView->playlist().model().count();
}

void AddFolder(Window& window, kit::RecordingUiServices& ui, const std::string& music, int files) {
    window.state.playlistView->Clear();
    ui.folderAnswers = {music};
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    window.dialog->SendCommand(res::kCmdAddFolder);
    // Bounded, should files of a format without a loaded decoder be left out of the scan.
    // The event loop sleeps between looks, as the program's does: a loop polling for
    // events would take a core from the readers.
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if ((Rows(window) < files || window.state.fileTask.busy()) && Seconds(start) < 600) return;
        loop.quit();
    });
    look.start(2);
    loop.exec();
    Report("Add folder (request to last row)", files, Seconds(start),
           CpuSeconds(RUSAGE_SELF) - cpuBefore, Rows(window));
}

void OneByOne(Window& window, const std::string& music, int files) {
    window.state.playlistView->Clear();
    playlist::PlaylistView* view = window.state.playlistView;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    std::thread worker([view, music] {
        std::vector<std::string> found;
        playlist::ScanFolder(music, found);
        for (const std::string& file : found) view->AddFile(file);
    });
    while (Rows(window) < files) Serve();
    worker.join();
    Report("one by one (a row per change of the list)", files, Seconds(start),
           CpuSeconds(RUSAGE_SELF) - cpuBefore, Rows(window));
}

// Only the reading: every file's tags and SHA-1 through the pool, nothing appended.
void ReadOnly(const std::vector<std::string>& paths, int threads) {
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    playlist::RowReader reader(host::CreateTagger, threads);
    reader.Push(paths);
    std::vector<playlist::ReadRow> rows;
    while (rows.size() < paths.size()) reader.Take(rows, std::chrono::milliseconds(10));
    int read = 0;
    for (const playlist::ReadRow& row : rows) read += row.cells.has_value();
    char what[64];
    std::snprintf(what, sizeof what, "reading only, %d thread%s", threads, threads > 1 ? "s" : "");
    Report(what, static_cast<int>(paths.size()), Seconds(start),
           CpuSeconds(RUSAGE_SELF) - cpuBefore, read);
}

// The program's resources and plugins, with a window's settings in `folder`.
bool LoadProgramParts(const fs::path& programFolder, const fs::path& folder) {
    res::RegisterProgramResources();
    fs::create_directories(folder);
    host::HostEnvironment env;
    env.programFolder = programFolder.string() + "/";
    env.settingsFolder = folder.string() + "/";
    env.settingsPath = (folder / "quorvel.ini").string();
    return host::LoadPlugins(env);
}

}  // namespace

// "Add folder" of a library in a fresh window, twice, with the resident growth per row.
int Library(int argc, char** argv, int files, const fs::path& programFolder) {
    quorvel::fixtures::TempDir world;
    // QUORVEL_BENCH_LIBRARY keeps the library between runs (made there when missing), so
    // that a profiler sees the add only.
    const char* kept = std::getenv("QUORVEL_BENCH_LIBRARY");
    const std::string music = kept ? std::string(kept) : world.file("music");
    std::vector<std::string> paths;
    if (kept && fs::exists(music)) {
        playlist::ScanFolder(music, paths);
    } else {
        std::printf("making a library of %d tagged files...\n", files);
        std::fflush(stdout);
        paths = MakeLibrary(music, files);
    }
    files = static_cast<int>(paths.size());
    WarmCache(paths);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);
    const fs::path folder = world.file("window");
    if (!LoadProgramParts(programFolder, folder)) return 1;
    {
        Window window;
        OpenWindow(window, folder);
        for (int run = 0; run < 2; ++run) {
            window.state.playlistView->Clear();
            for (int i = 0; i < 50; ++i) Serve();
            const double before = ResidentBytes();
            AddFolder(window, ui, music, files);
            for (int i = 0; i < 50; ++i) Serve();
            std::printf("  resident growth %.1f MB, %.0f bytes per row\n",
                        (ResidentBytes() - before) / 1e6, (ResidentBytes() - before) / files);
            std::fflush(stdout);
        }
        // After the adds, so that the first add's resident growth is a fresh program's.
        ReadOnly(paths, 1);
        ReadOnly(paths, 0);
        window.dialog->SendCommand(res::kCmdExit);
        for (int i = 0; i < 50; ++i) Serve();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    host::UnloadPlugins();
    return 0;
}

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const fs::path programFolder = argc > 2 && std::string(argv[2]) != "-"
                                       ? fs::path(argv[2])
                                       : fs::path(QUORVEL_BIN_DIR);
    const bool onlyAddFolder = argc > 3 && std::string(argv[3]) == "add-folder";
    if (argc > 3 && std::string(argv[3]) == "library") return Library(argc, argv, files, programFolder);
    quorvel::fixtures::TempDir world;
    const std::string music = world.file("music");
    std::printf("making %d tagged files...\n", files);
    std::fflush(stdout);
    const std::vector<std::string> paths = MakeTree(music, files);
    WarmCache(paths);
    const std::string mixedMusic = world.file("mixed");
    std::printf("making %d tagged files of the other formats...\n", files);
    std::fflush(stdout);
    const std::vector<std::string> mixed = bench::MakeMixedTree(mixedMusic, files);
    WarmCache(mixed);

    // The real program first, before this process loads anything of its own.
    if (!onlyAddFolder) ForwardedAdd(programFolder, fs::path(world.file("forward")), paths);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);
    const fs::path folder = world.file("window");
    if (!LoadProgramParts(programFolder, folder)) return 1;
    struct Tree {
        const char* title;
        const std::string& music;
        const std::vector<std::string>& paths;
    };
    {
        Window window;
        OpenWindow(window, folder);
        for (const Tree& tree : {Tree{"FLAC and MP3", music, paths},
                                 Tree{"Vorbis, Opus, AAC, ALAC, WavPack, WAV, AIFF", mixedMusic,
                                      mixed}}) {
            std::printf("%s:\n", tree.title);
            ReadOnly(tree.paths, 1);
            ReadOnly(tree.paths, 0);
            for (int run = 0; run < 2; ++run) {
                AddFolder(window, ui, tree.music, files);
                if (!onlyAddFolder && run == 0 && &tree.music == &music)
                    OneByOne(window, music, files);
            }
        }
        window.dialog->SendCommand(res::kCmdExit);
        for (int i = 0; i < 50; ++i) Serve();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    host::UnloadPlugins();
    return 0;
}
