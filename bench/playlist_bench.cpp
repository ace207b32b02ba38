// The playlist at 100,000 rows: reading the autosaved playlist and showing it, scrolling,
// selecting all, moving a row, and writing the playlist back, through the real playlist
// window (headless). Prints wall times and memory per row.
//
// Usage: bench_playlist_bench [rows, default 100000]
//
// Memory per row "all told" is the growth of the process's peak resident size from the
// empty window to the filled one, divided by the rows: the row store, the Player's PathList,
// the view's per-row data and any transient peak while reading. The heap in use afterwards
// (mallinfo2) is printed beside it.
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/session_autosave.h"
#include "app/settings/settings_file.h"
#include "audio_fixtures.h"
#include "playback/player.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "playlist/playlist_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// One row that looks like a real track of a real library, as the playlist file holds it.
void AppendRow(std::string& out, int i) {
    char text[2048];
    const int artist = i / 120, album = i / 12, track = i % 12 + 1;
    const bool flac = i % 3 != 0;
    std::snprintf(text, sizeof text,
                  "  <PLAYLIST_ITEM %d\r\n"
                  "    TYPE %s\r\n    INDEX %d\r\n"
                  "    TITLE \"Song number %d (Remastered %d)\"\r\n"
                  "    ARTIST \"The Artist Number %d\"\r\n"
                  "    ALBUM \"Album %d: Deluxe Edition\"\r\n"
                  "    LENGTH %d:%02d\r\n    GENRE \"Progressive Rock\"\r\n    TRACK %d\r\n"
                  "    YEAR %d\r\n    BITRATE \"%d kbit/s\"\r\n    CHANNELS 2\r\n"
                  "    SAMPLERATE \"44100 Hz\"\r\n"
                  "    FILENAME \"%02d - Song number %d.%s\"\r\n    FILEEXTENSION %s\r\n"
                  "    FILESIZE \"%d.%02d MB\"\r\n    SHA %08x%08x%08x%08x%08x\r\n"
                  "    FILEPATH \"/home/listener/Music/The Artist Number %d/%d - Album %d: Deluxe "
                  "Edition/%02d - Song number %d.%s\"\r\n"
                  "    COMMENT \"\"\r\n  >\r\n",
                  i, flac ? "FLAC" : "MP3", i + 1, i, 1990 + i % 30, artist, album, 2 + i % 6,
                  i % 60, track, 1970 + i % 50, flac ? 900 + i % 300 : 320, track, i,
                  flac ? "flac" : "mp3", flac ? "flac" : "mp3", 5 + i % 40, i % 100,
                  i * 2654435761u, i * 40503u, ~i * 2246822519u, i ^ 0x5bd1e995, i * 97u, artist,
                  1970 + i % 50, album, track, i, flac ? "flac" : "mp3");
    out += text;
}

void WriteAutosave(const std::string& path, int rows) {
    std::ofstream file(path, std::ios::binary);
    std::string chunk = "<QUORVEL_PLAYLIST 0.3\r\n";
    for (int i = 0; i < rows; ++i) {
        AppendRow(chunk, i);
        if (chunk.size() > (1 << 20)) {
            file << chunk;
            chunk.clear();
        }
    }
    chunk += ">\r\n";
    file << chunk;
}

void Pump() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quorvel::fixtures::TempDir dir;
    const std::string folder = dir.path() + "/";
    WriteAutosave(folder + "quorvel.qpl", rows);
    std::ifstream sized(folder + "quorvel.qpl", std::ios::binary | std::ios::ate);
    const double fileMiB = static_cast<double>(sized.tellg()) / (1 << 20);

    SettingsFile settings(folder + "quorvel.ini");
    playback::Player player;

    // The empty window first, so that Qt's own start-up is not counted per row.
    {
        std::rename((folder + "quorvel.qpl").c_str(), (folder + "held.qpl").c_str());
        playlist::PlaylistView empty(nullptr, settings, folder, player);
        empty.resize(1000, 700);
        empty.show();
        Pump();
    }
    std::rename((folder + "held.qpl").c_str(), (folder + "quorvel.qpl").c_str());
    Pump();
    const long peakBefore = PeakKiB();
    const size_t heapBefore = HeapInUse();

    auto start = Clock::now();
    auto* view = new playlist::PlaylistView(nullptr, settings, folder, player);
    const double readSeconds = Seconds(start);
    view->resize(1000, 700);
    view->show();
    Pump();
    view->table().viewport()->repaint();
    const double showSeconds = Seconds(start);
    const int count = view->playlist().model().count();
    const double storeBytes = static_cast<double>(view->playlist().model().rows().payloadBytes());
    double pathBytes = 0;
    for (const std::string& path : player.pathList())
        pathBytes += sizeof(std::string) + (path.size() > 15 ? path.capacity() + 1 : 0);
    const long peakAfter = PeakKiB();
    const size_t heapAfter = HeapInUse();

    // Scrolling: jumps across the whole list, each one painted.
    QScrollBar* bar = view->table().verticalScrollBar();
    start = Clock::now();
    const int jumps = 200;
    for (int j = 0; j < jumps; ++j) {
        bar->setValue(
            static_cast<int>(static_cast<long long>(bar->maximum()) * ((j * 37) % jumps) / jumps));
        view->table().viewport()->repaint();
    }
    const double scrollSeconds = Seconds(start) / jumps;

    start = Clock::now();
    view->playlist().SelectAll();
    view->table().viewport()->repaint();
    const double selectSeconds = Seconds(start);

    view->playlist().SelectNone();
    view->playlist().SelectRows(10, 10, 10);
    start = Clock::now();
    view->playlist().MoveSelected(count - 1);
    view->table().viewport()->repaint();
    const double moveSeconds = Seconds(start);

    start = Clock::now();
    const bool written = view->playlist().WriteFile(folder + "written.qpl");
    const double writeSeconds = Seconds(start);

    // The autosave a few seconds after a change: what the window waits for (the settings
    // that changed, written at once, and a copy of the rows), then the background write.
    // The first one in a run also pays for fresh memory; later ones reuse it.
    double autosaveUiSeconds[3] = {}, autosaveDoneSeconds[3] = {};
    {
        int volume = 0;
        SessionAutosave autosave(
            settings,
            [view, &volume] {
                std::vector<kit::IniEntry> entries = view->LayoutEntries();
                entries.push_back({"quorvel", "volume_db", std::to_string(volume)});
                return entries;
            },
            view->playlist().model(), [&folder] { return folder + "autosaved.qpl"; }, {});
        for (int round = 0; round < 3; ++round) {
            view->playlist().SelectNone();
            view->playlist().SelectRows(20, 20, 20);
            view->playlist().MoveSelected(0);
            volume = -1 - round;
            start = Clock::now();
            autosave.SaveNow();
            autosaveUiSeconds[round] = Seconds(start);
            autosave.WaitForWrites();
            autosaveDoneSeconds[round] = Seconds(start);
        }
    }

    start = Clock::now();
    delete view;  // stores the layout and the autosave, frees the rows
    const double closeSeconds = Seconds(start);

    std::printf("playlist bench: %d rows (%d read), autosave %.1f MiB\n", rows, count, fileMiB);
    std::printf("  read autosave into the window      %8.3f s\n", readSeconds);
    std::printf("  read and show (first paint)        %8.3f s\n", showSeconds);
    std::printf("  scroll jump + paint                %8.3f ms\n", scrollSeconds * 1000);
    std::printf("  select all + paint                 %8.3f ms\n", selectSeconds * 1000);
    std::printf("  move one row + sync + renumber     %8.3f ms\n", moveSeconds * 1000);
    std::printf("  write playlist%s                   %8.3f s\n", written ? "" : " (FAILED)",
                writeSeconds);
    std::printf("  autosave: window blocked, first    %8.3f ms, then %.3f and %.3f ms\n",
                autosaveUiSeconds[0] * 1000, autosaveUiSeconds[1] * 1000,
                autosaveUiSeconds[2] * 1000);
    std::printf("  autosave: written in background    %8.3f s, then %.3f and %.3f s\n",
                autosaveDoneSeconds[0], autosaveDoneSeconds[1], autosaveDoneSeconds[2]);
    std::printf("  close window (layout + autosave)   %8.3f s\n", closeSeconds);
    std::printf("  peak memory growth per row         %8.0f bytes\n",
                (peakAfter - peakBefore) * 1024.0 / count);
    std::printf("  heap in use per row after reading  %8.0f bytes\n",
                static_cast<double>(heapAfter - heapBefore) / count);
    std::printf("    of which row texts and offsets     %8.0f bytes (before allocator overhead)\n",
                storeBytes / count);
    std::printf("    of which the Player's PathList     %8.0f bytes (before allocator overhead)\n",
                pathBytes / count);
    return written ? 0 : 1;
}
