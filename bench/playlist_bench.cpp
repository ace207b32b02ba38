// The playlist at 100,000 rows: reading the autosaved playlist and showing it, scrolling,
// the editing operations (sorting, reversing, randomising, removing, moving, selecting),
// and writing the playlist back, through the real playlist window (headless). Prints wall
// times and memory per row.
//
// Usage: bench_playlist_bench [rows, default 100000]
//
// Every row's file exists on disk (empty), so that removing missing files checks them all
// and keeps them all. One row in a hundred repeats the path of a row above it, as when an
// album was added twice. Each editing figure includes the repaint of the window; after
// each operation the bench checks that the Player's PathList, the current track and the
// queue are still in step with the rows and prints "in step" or what is wrong.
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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/session_autosave.h"
#include "audio_fixtures.h"
#include "bench/realistic_playlist.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/editing.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "playlist/playlist_writer.h"
#include "playlist/sorting.h"
#include "settings/settings_file.h"

namespace {

using namespace bench;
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

void Pump() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

using playback::PlayerLock;
using playback::PlayerLockGuard;

// What must stay in step with the rows: the PathList, the current track and the queue.
class StepCheck {
  public:
    StepCheck(playlist::Playlist& list) : list_(list) {}

    // Remembers the current track's path and the queue as they are now.
    void Remember() {
        PlayerLockGuard lock(PlayerLock());
        const playback::Player& p = list_.player();
        currentPath_ = p.pathList().at(static_cast<size_t>(p.currentIndex()));
        queue_ = p.playQueue();
    }

    // "in step", or what is wrong. `currentKept`: the current track's row was not removed.
    std::string Verify(bool currentKept) {
        const playlist::PlaylistModel& m = list_.model();
        const int path = playlist::ColumnByCommand(playlist::kFilePathColumnId);
        const int number = playlist::ColumnByCommand(playlist::kNumberColumnId);
        PlayerLockGuard lock(PlayerLock());
        const playback::Player& p = list_.player();
        if (p.pathList().size() != static_cast<size_t>(m.count())) return "PathList size differs";
        for (int row = 0; row < m.count(); ++row) {
            if (p.pathList()[static_cast<size_t>(row)] != m.cell(row, path))
                return "PathList differs at row " + std::to_string(row);
            if (m.cell(row, number) != std::to_string(row + 1) || m.key(row) != row)
                return "row " + std::to_string(row) + " misnumbered";
        }
        const int current = p.currentIndex();
        if (m.count() > 0 ? current >= m.count() : current != 0) return "current index outside";
        if (currentKept &&
            (m.cell(current, path) != currentPath_ || p.currentPath() != currentPath_))
            return "current track lost";
        if (p.playQueue() != queue_) return "queue changed";
        // The title shows the row of the queue's head, or row 0 once no row has its path.
        if (!queue_.empty()) {
            int head = 0;
            for (int row = 0; row < m.count(); ++row)
                if (m.cell(row, path) == queue_.front()) {
                    head = row;
                    break;
                }
            if (p.QueueHeadIndex() != head) return "queue head not followed";
        }
        return "in step";
    }

  private:
    playlist::Playlist& list_;
    std::string currentPath_;
    playback::PlayQueue queue_;
};

// Runs one editing operation and repaints, prints its time and whether all is in step.
void Edit(playlist::PlaylistView& view, StepCheck& check, const char* name,
          const std::function<void()>& operation, bool currentKept = true) {
    check.Remember();
    const int before = view.playlist().model().count();
    const auto start = Clock::now();
    operation();
    Pump();
    view.table().viewport()->repaint();
    const double seconds = Seconds(start);
    std::printf("  %-34s %8.3f ms  (%d -> %d rows, %s)\n", name, seconds * 1000, before,
                view.playlist().model().count(), check.Verify(currentKept).c_str());
}

// Selects `blocks` blocks of rows spread evenly, together `percent` % of the rows.
std::vector<int> SpreadBlocks(int count, int blocks, int percent) {
    std::vector<int> rows;
    const int size = count * percent / 100 / blocks;
    for (int b = 0; b < blocks; ++b)
        for (int r = 0; r < size; ++r) rows.push_back(b * (count / blocks) + r);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    // The editing figures select blocks of a tenth of the rows: at least 1,000 rows.
    const int rows = std::max(1000, argc > 1 ? std::atoi(argv[1]) : 100000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quorvel::fixtures::TempDir dir;
    const std::string folder = dir.path() + "/";
    std::printf("creating the files of %d rows...\n", rows);
    CreateTrackFiles(dir.path() + "/Music", rows);
    WriteAutosave(folder + "quorvel.qpl", dir.path() + "/Music", rows);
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

    std::printf("playlist bench: %d rows (%d read), autosave %.1f MiB\n", rows, count, fileMiB);
    std::printf("  read autosave into the window      %8.3f s\n", readSeconds);
    std::printf("  read and show (first paint)        %8.3f s\n", showSeconds);
    std::printf("  scroll jump + paint                %8.3f ms\n", scrollSeconds * 1000);
    std::printf("  select all + paint                 %8.3f ms\n", selectSeconds * 1000);
    std::printf("  move one row + sync + renumber     %8.3f ms\n", moveSeconds * 1000);

    start = Clock::now();
    const bool written = view->playlist().WriteFile(folder + "written.qpl");
    std::printf("  write playlist%s                   %8.3f s\n", written ? "" : " (FAILED)",
                Seconds(start));

    // The autosave a few seconds after a change: what the window waits for (the settings
    // that changed, written at once, and a copy of the rows), then the background write.
    // The first one in a run also pays for fresh memory; later ones reuse it.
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
            const double blocked = Seconds(start);
            autosave.WaitForWrites();
            std::printf("  autosave %d: window blocked %8.3f ms, written after %.3f s\n", round + 1,
                        blocked * 1000, Seconds(start));
        }
    }

    // The editing operations, each with its repaint, on a playlist with a current track in
    // the middle, five queued tracks and one focused row.
    playlist::Playlist& list = view->playlist();
    StepCheck check(list);
    {
        PlayerLockGuard lock(PlayerLock());
        player.SetCurrentTrack(count / 2 + 5555 % (count / 2 + 1));
    }
    list.SelectOnly({1, 2, 3, 4, 5}, 1);
    playlist::AddToQueue(list);
    list.SelectOnly({7}, 7);
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("editing, each including the repaint (load average now: %s):\n", load.c_str());
    Edit(*view, check, "sort by title", [&] { playlist::SortByColumn(list, 2); });
    Edit(*view, check, "sort by title again (descending)",
         [&] { playlist::SortByColumn(list, 2); });
    Edit(*view, check, "sort by file size",
         [&] { playlist::SortByColumn(list, playlist::ColumnByCommand(40163)); });
    Edit(*view, check, "reverse", [&] { playlist::Reverse(list); });
    Edit(*view, check, "randomise", [&] { playlist::Randomize(list); });
    list.SelectOnly(SpreadBlocks(count, 10, 10), 0);
    Edit(*view, check, "sort by artist, 10 % selected", [&] { playlist::SortByColumn(list, 3); });
    Edit(*view, check, "invert the scattered selection", [&] { playlist::InvertSelection(list); });
    Edit(*view, check, "select all", [&] { playlist::SelectAll(list); });
    Edit(*view, check, "invert selection (all -> none)", [&] { playlist::InvertSelection(list); });
    // The current track is chosen among the rows that stay.
    playlist::SortByColumn(list, playlist::ColumnByCommand(playlist::kFilePathColumnId));
    Edit(*view, check, "remove duplicates", [&] { playlist::RemoveDuplicateEntries(list); });
    Edit(*view, check, "remove missing (all files exist)",
         [&] { playlist::RemoveMissingFiles(list); });
    {
        // What the file system alone costs on this machine: one status query per file.
        std::vector<std::string> paths;
        {
            PlayerLockGuard lock(PlayerLock());
            paths = player.pathList();
        }
        start = Clock::now();
        size_t found = 0;
        for (const std::string& path : paths) found += std::filesystem::is_regular_file(path);
        std::printf("    (for scale: one stat() per file, %zu files, one thread: %.3f ms)\n", found,
                    Seconds(start) * 1000);
    }
    const int afterRemoval = list.model().count();
    {
        PlayerLockGuard lock(PlayerLock());
        player.SetCurrentTrack(afterRemoval / 2 + 5555 % (afterRemoval / 2 + 1));
    }
    std::vector<int> tenth = SpreadBlocks(afterRemoval, 10, 10);
    list.SelectOnly(tenth, tenth.front());
    Edit(*view, check, "move 10 % after current (10 blocks)",
         [&] { playlist::MoveAfterCurrent(list); });
    tenth = SpreadBlocks(list.model().count(), 10, 10);
    int current;
    {
        PlayerLockGuard lock(PlayerLock());
        current = player.currentIndex();
    }
    tenth.push_back(current);
    std::sort(tenth.begin(), tenth.end());
    tenth.erase(std::unique(tenth.begin(), tenth.end()), tenth.end());
    list.SelectOnly(tenth, tenth.front());
    Edit(*view, check, "crop to a 10 % selection", [&] { playlist::Crop(list); });

    const int left = list.model().count();
    start = Clock::now();
    delete view;  // stores the layout and the autosave, frees the rows
    std::printf("  close window (layout + autosave of %d rows) %8.3f s\n", left, Seconds(start));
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
