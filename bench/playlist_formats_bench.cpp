// Other programs' playlists at scale. Loading: an M3U8 of tagged FLAC and MP3 files through
// "Load playlist" in the real main window (headless, the real plugins read every file's tags
// and SHA-1), against "Add files" of the same files, so the cost per row of both can be
// compared. Writing: a playlist of realistic rows saved as .qpl, .m3u8, .pls and .xspf.
// Files are read once first, so the figures are those of a warm file cache.
//
// Usage: bench_playlist_formats_bench [entries, default 10000] [rows written, default 100000]
//
// Printed: wall seconds (and CPU seconds for the loads, all threads) and the time per row;
// for writing, the best of three runs.
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "playlist/foreign_playlists.h"
#include "playlist/playlist_reader.h"
#include "plugin_host/plugin_host.h"
#include "realistic_playlist.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "tagged_tracks.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
namespace ts = quorvel::test_support;

// Measures how fast playlists of other programs' formats load and save. `main` first times
// `TimeWrites`, which builds a realistic `.qpl`, parses it into a `RowStore` and saves that store
// in four formats. It then writes tagged files with `MakeFiles` and reads each one once. Last,
// `TimeLoads` times reading the M3U8 on its own, then drives the real window through `TimeTask`.
// The order of calls matters: the `QApplication` and the plugins must exist before the window, and
// the window must be gone before the plugins are unloaded.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// `RUSAGE_SELF` sums user and system time over every thread of the process, so tag reading on
// worker threads is counted too.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each artist gets 100 files in 5 albums of 20. For example, i = 123 gives folder "Artist 1/Album
// 1" (123/20 = 6, 6 % 5 = 1) and name "/04 - Song 123.mp3" (123 % 20 + 1 = 4; odd i gives mp3). A
// single failed write ends the bench.
std::vector<std::string> MakeFiles(const std::string& music, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string folder =
            music + "/Artist " + std::to_string(i / 100) + "/Album " + std::to_string(i / 20 % 5);
        fs::create_directories(folder);
        char name[64];
        std::snprintf(name, sizeof name, "/%02d - Song %d.%s", i % 20 + 1, i,
                      i % 2 ? "mp3" : "flac");
        ts::TrackTags tags{"Song " + std::to_string(i), "Artist " + std::to_string(i / 100),
                           "Album " + std::to_string(i / 20 % 5), i % 20 + 1, 1990};
        if (!ts::WriteTaggedTrack(folder + name, tags)) {
            std::fprintf(stderr, "could not write %s\n", (folder + name).c_str());
            std::exit(1);
        }
        paths.push_back(folder + name);
    }
    return paths;
}

// Runs pending events for at most 1 ms, so that wait loops keep the window's queued work moving
// without blocking.
void Serve() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// `settings` owns the `SettingsFile` whose raw pointer is handed to the dialog, so it has to
// outlive `dialog`. `rows()` counts the rows in the playlist model.
struct Window {
    MainWindow state;
    std::unique_ptr<SettingsFile> settings;
    MainDialog* dialog = nullptr;
    int rows() { return state.playlistView->playlist().model().count(); }
};

void OpenWindow(Window& window, const fs::path& folder) {
    // The ini must exist before `SettingsFile` reads it; it selects the "Null" audio system.
    std::ofstream(folder / "quorvel.ini") << "[preferences]\naudio_system_name=Null\n";
    window.settings = std::make_unique<SettingsFile>((folder / "quorvel.ini").string());
    MainWindowEnv env;
    env.settings = window.settings.get();
    env.programFolder = folder.string() + "/";
    env.settingsFolder = folder.string() + "/";
    env.postQuit = [](int) {};
    window.dialog = new MainDialog(window.state, env);
    window.dialog->Create();
    // Lets the events posted during creation run before any timing starts.
    for (int i = 0; i < 50; ++i) Serve();
}

// Runs file command `id` with `files` as the dialog's answer until its last row is in.
void TimeTask(const char* what, Window& window, kit::RecordingUiServices& ui, int id,
              std::vector<std::string> files, int rows) {
    // Each run starts from an empty list, so the row count only reaches `rows` through that run's
    // own work.
    window.state.playlistView->Clear();
    // The recording UI answers the command's file dialog with `files`.
    ui.openAnswers = {std::move(files)};
    const double cpu = CpuSeconds();
    const Clock::time_point start = Clock::now();
    window.dialog->SendCommand(id);
    while ((window.rows() < rows || window.state.fileTask.busy()) && Seconds(start) < 600) Serve();
    const double wall = Seconds(start);
    // The per-row figures divide by the expected `rows`, not by the rows actually counted.
    std::printf("%-34s %6d rows: wall %.3f s, CPU %.3f s; per row %.3f ms wall, %.3f ms CPU\n",
                what, window.rows(), wall, CpuSeconds() - cpu, 1000 * wall / rows,
                1000 * (CpuSeconds() - cpu) / rows);
    std::fflush(stdout);
}

void TimeLoads(const fs::path& world, const std::vector<std::string>& files, int argc,
               char** argv) {
    // Entries are written relative to the playlist's folder. The substr drops "<world>/music/",
    // which is where `MakeFiles` put every file, so ".../music/Artist 0/Album 0/01 - Song 0.flac"
    // is written as "Artist 0/Album 0/01 - Song 0.flac".
    const fs::path m3u8 = world / "music" / "library.m3u8";
    {
        std::ofstream out(m3u8, std::ios::binary);
        out << "#EXTM3U\n";
        for (const std::string& file : files)
            out << "#EXTINF:1,Artist - Song\n"
                << file.substr(m3u8.parent_path().string().size() + 1) << "\n";
    }
    {
        // Reading and resolving the entries alone, without the files' tags.
        const Clock::time_point start = Clock::now();
        playlist::formats::Format format;
        const size_t found =
            playlist::formats::LoadPlaylistFile(m3u8.string(), format).files.size();
        const double wall = Seconds(start);
        std::printf("%-34s %6zu rows: wall %.3f s; per row %.3f ms\n",
                    "  of which reading the M3U8", found, wall,
                    1000 * wall / static_cast<double>(found));
    }
    // Must be set before the `QApplication` is constructed, so the window runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    res::RegisterProgramResources();
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);
    const fs::path folder = world / "window";
    fs::create_directories(folder);
    host::HostEnvironment env;
    env.programFolder = std::string(QUORVEL_BIN_DIR) + "/";
    env.settingsFolder = folder.string() + "/";
    env.settingsPath = (folder / "quorvel.ini").string();
    if (!host::LoadPlugins(env)) std::exit(1);
    {
        Window window;
        OpenWindow(window, folder);
        const int rows = static_cast<int>(files.size());
        // Three rounds, alternating a playlist load and an add of the same files, so later runs
        // show warm-state figures.
        for (int run = 0; run < 3; ++run) {
            TimeTask("Load playlist (M3U8, relative)", window, ui, res::kCmdLoadPlaylist,
                     {m3u8.string()}, rows);
            TimeTask("Add files (the same files)", window, ui, res::kCmdAddFiles, files, rows);
        }
        // The exit command, the served events and the flush of deferred deletes take the window's
        // objects down before `UnloadPlugins` runs.
        window.dialog->SendCommand(res::kCmdExit);
        for (int i = 0; i < 50; ++i) Serve();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    host::UnloadPlugins();
}

void TimeWrites(const fs::path& world, int rows) {
    const std::string autosave = (world / "rows.qpl").string();
    // `store` receives the rows back in file order, keyed 0, 1, 2… by `key`.
    bench::WriteAutosave(autosave, (world / "library").string(), rows);
    playlist::RowStore store;
    playlist::FileLines lines;
    if (!lines.Open(autosave)) std::exit(1);
    int32_t key = 0;
    playlist::ReadPlaylistLines(lines, [&](std::vector<playlist::CellTexts>& batch) {
        for (const playlist::CellTexts& cells : batch) store.append(cells, key++);
        return true;
    });
    for (const char* name : {"saved.qpl", "saved.m3u8", "saved.pls", "saved.xspf"}) {
        const std::string path = (world / name).string();
        // Only the fastest of the three runs is kept.
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const Clock::time_point start = Clock::now();
            if (!playlist::WritePlaylistAs(path, store)) std::fprintf(stderr, "%s failed\n", name);
            best = std::min(best, Seconds(start));
        }
        // The size is that of the last of the three writes.
        std::printf("write %-12s %6d rows: %.3f s (%.2f us per row), %.1f MB\n", name, store.size(),
                    best, 1e6 * best / store.size(),
                    static_cast<double>(fs::file_size(path)) / 1e6);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes `atoi` return 0.
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int written = argc > 2 ? std::atoi(argv[2]) : 100000;
    quorvel::fixtures::TempDir world;
    // Writing is timed before any tagged files exist.
    TimeWrites(world.path(), written);
    std::printf("making %d tagged files...\n", entries);
    std::fflush(stdout);
    const std::vector<std::string> files = MakeFiles(world.file("music"), entries);
    // Each file is read fully and thrown away, so the loads that follow see a warm file cache.
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string skip((std::istreambuf_iterator<char>(in)), {});
    }
    TimeLoads(world.path(), files, argc, argv);
    return 0;
}
