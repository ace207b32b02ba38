// Copy, paste and the find window at 100,000 rows, through the real playlist window and
// the real find window (headless). Prints wall times.
//
// Usage: bench_clipboard_bench [rows, default 100000]
//
// Copy all + paste: every row selected and copied, then pasted above the first row, with
// the repaint; the bench checks that the PathList, the numbering, the current track and the
// queue are in step afterwards and prints "in step" or what is wrong.
//
// Find: one keystroke is the text changed in the edit line, one tick of the window's
// search timer (the search over every title, the selection of the matches, the focus and
// the scroll) and the repaint of the list. The keystrokes type texts that match all rows,
// scattered rows, few rows and none, then the same over titles with accents.
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "bench/realistic_playlist.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/clipboard.h"
#include "playlist/editing.h"
#include "playlist/find_window.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "resources/program_resources.h"
#include "settings/settings_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using playback::PlayerLock;
using playback::PlayerLockGuard;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// CPU time of the process in milliseconds: on a machine shared with other work, the wall
// time also holds the waits for a core.
double CpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// What this machine does now with fresh memory: the clipboard text and the pasted rows of
// 100,000 rows are about this size each.
void PrintScale() {
    const auto start = Clock::now();
    const double cpu = CpuMilliseconds();
    std::string fresh(50u << 20, 'x');
    std::printf("  (for scale: filling 50 MiB of fresh memory: %.1f ms, cpu %.1f ms)\n",
                Milliseconds(start), CpuMilliseconds() - cpu);
}

void Pump() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// "in step", or what is wrong with the PathList, numbering, current track or queue.
std::string Verify(playlist::Playlist& list, const std::string& currentPath,
                   const playback::PlayQueue& queue) {
    const playlist::PlaylistModel& m = list.model();
    const int path = playlist::ColumnByCommand(playlist::kFilePathColumnId);
    PlayerLockGuard lock(PlayerLock());
    const playback::Player& p = list.player();
    if (p.pathList().size() != static_cast<size_t>(m.count())) return "PathList size differs";
    for (int row = 0; row < m.count(); ++row) {
        if (p.pathList()[static_cast<size_t>(row)] != m.cell(row, path))
            return "PathList differs at row " + std::to_string(row);
        if (m.cell(row, 1) != std::to_string(row + 1) || m.key(row) != row)
            return "row " + std::to_string(row) + " misnumbered";
    }
    const int current = p.currentIndex();
    if (current < 0 || current >= m.count()) return "current index outside";
    if (m.cell(current, path) != currentPath) return "current track lost";
    if (p.playQueue() != queue) return "queue changed";
    return "in step";
}

// One round: every row copied, then pasted above row 0; the pasted rows are removed again
// afterwards (not timed). Prints the figures; returns the wall time of copy + paste.
double CopyAllAndPaste(playlist::PlaylistView& view, int round) {
    playlist::Playlist& list = view.playlist();
    const int count = list.model().count();
    std::string currentPath;
    playback::PlayQueue queue;
    {
        PlayerLockGuard lock(PlayerLock());
        list.player().SetCurrentTrack(count / 2);
        currentPath = list.player().pathList()[static_cast<size_t>(count / 2)];
        list.player().playQueue() = {list.player().pathList()[10], list.player().pathList()[20]};
        queue = list.player().playQueue();
    }
    auto start = Clock::now();
    double cpu = CpuMilliseconds();
    playlist::SelectAll(list);
    const std::string copied = playlist::CopyTracks(list);
    const double copyMs = Milliseconds(start);
    const double copyCpu = CpuMilliseconds() - cpu;

    list.SelectOnly({0}, 0);
    Pump();
    const auto pasteStart = Clock::now();
    cpu = CpuMilliseconds();
    const std::string pasted = playlist::PasteTracks(list);
    Pump();  // the window's own repaint, as the event loop runs it
    const double pasteMs = Milliseconds(pasteStart);
    const double pasteCpu = CpuMilliseconds() - cpu;
    const double totalMs = copyMs + pasteMs;
    std::printf(
        "  round %d: copy %7.1f ms (cpu %6.1f), paste + repaint %7.1f ms (cpu %6.1f), "
        "together %7.1f ms (cpu %6.1f)\n",
        round, copyMs, copyCpu, pasteMs, pasteCpu, totalMs, copyCpu + pasteCpu);
    std::printf("           %s, %s, %d rows, %s\n", copied.c_str(), pasted.c_str(),
                list.model().count(), Verify(list, currentPath, queue).c_str());
    std::vector<char> keep(static_cast<size_t>(list.model().count()), 1);
    std::fill(keep.begin(), keep.begin() + count, 0);
    list.SelectNone();
    list.KeepRows(keep);
    Pump();
    return totalMs;
}

void CopyAndPasteRounds(playlist::PlaylistView& view) {
    std::printf("clipboard, %d rows, copy all + paste above row 0 (wall %s):\n",
                view.playlist().model().count(), "<= 300 ms wanted");
    double best = 1e9, worst = 0;
    for (int round = 1; round <= 3; ++round) {
        const double ms = CopyAllAndPaste(view, round);
        best = std::min(best, ms);
        worst = std::max(worst, ms);
    }
    std::printf("  best round                         %8.1f ms  (%s 300 ms)\n", best,
                best <= 300 ? "within" : "OVER");
    // The first round fills memory the process never touched before.
    std::printf("  slowest round                      %8.1f ms  (%s 300 ms)\n", worst,
                worst <= 300 ? "within" : "OVER");
    PrintScale();
}

// Types `text` one character at a time into the find window; prints each keystroke.
double TypeInto(playlist::FindBox& box, const QString& text) {
    double worst = 0;
    for (qsizetype n = 1; n <= text.size(); ++n) {
        const QString typed = text.left(n);
        // Best of three: the least disturbed by other work on the machine.
        double ms = 1e9, cpuMs = 1e9;
        for (int attempt = 0; attempt < 3; ++attempt) {
            box.edit->setText(text.left(n - 1));
            box.searchedLength = static_cast<size_t>(text.left(n - 1).toUtf8().size());
            Pump();
            const auto start = Clock::now();
            const double cpu = CpuMilliseconds();
            box.edit->setText(typed);
            box.dialog->SearchTick();
            Pump();  // the window's own repaint, as the event loop runs it
            ms = std::min(ms, Milliseconds(start));
            cpuMs = std::min(cpuMs, CpuMilliseconds() - cpu);
        }
        worst = std::max(worst, ms);
        std::printf("    \"%s\"%*s %7.2f ms, cpu %6.2f ms  %7zu matches  %s\n",
                    typed.toUtf8().constData(),
                    static_cast<int>(std::max<qsizetype>(0, 22 - typed.toUtf8().size())), "", ms,
                    cpuMs, box.matches.size(), box.dialog->windowTitle().toUtf8().constData());
    }
    return worst;
}

void FindKeystrokes(playlist::PlaylistView& view, SettingsFile& settings) {
    playlist::Playlist& list = view.playlist();
    playlist::FindBox box;
    playlist::OpenFindWindow(box, &view, list, settings);
    if (!box.dialog) {
        std::printf("find window: could not open\n");
        return;
    }
    Pump();
    box.edit->setFocus();
    Pump();
    if (!box.edit->hasFocus()) std::printf("  (the edit line has no focus: no search runs)\n");
    std::printf(
        "find window, %d titles, one keystroke each (search, selection, repaint; best "
        "of 3):\n",
        list.model().count());
    double worst = TypeInto(box, "song number 4");
    worst = std::max(worst, TypeInto(box, "(remastered 1997)"));
    worst = std::max(worst, TypeInto(box, "qx"));
    // Titles with letters outside ASCII take the slower comparison: every title gets one.
    const int title = playlist::ColumnByCommand(playlist::kTitleColumnId);
    list.model().setColumn(title, [](int row) {
        return "Café número " + std::to_string(row) + " (Ré-édition " +
               std::to_string(1990 + row % 30) + ")";
    });
    // The window folds changed titles again at its next tick, before the user types on.
    box.edit->setText("");
    box.searchedLength = 0;
    const auto refold = Clock::now();
    box.dialog->SearchTick();
    std::printf("  (titles changed: folded again at the next tick in %.2f ms)\n",
                Milliseconds(refold));
    worst = std::max(worst, TypeInto(box, "CAFÉ NÚMERO 4"));
    worst = std::max(worst, TypeInto(box, "ÉDITION 1997"));
    std::printf("  slowest keystroke                  %8.2f ms  (%s 20 ms)\n", worst,
                worst <= 20 ? "within" : "OVER");
    box.dialog->Cancel();
    Pump();
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = std::max(100, argc > 1 ? std::atoi(argv[1]) : 100000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    res::RegisterProgramResources();
    quorvel::fixtures::TempDir dir;
    const std::string folder = dir.path() + "/";
    bench::WriteAutosave(folder + "quorvel.qpl", dir.path() + "/Music", rows);
    SettingsFile settings(folder + "quorvel.ini");
    playback::Player player;
    {
        auto* view = new playlist::PlaylistView(nullptr, settings, folder, player);
        view->resize(1000, 700);
        view->show();
        Pump();
        CopyAndPasteRounds(*view);
        view->Clear();
        delete view;  // writes the autosave, empty now
    }
    bench::WriteAutosave(folder + "quorvel.qpl", dir.path() + "/Music", rows);
    {
        auto* view = new playlist::PlaylistView(nullptr, settings, folder, player);
        view->resize(1000, 700);
        view->show();
        view->activateWindow();
        Pump();
        FindKeystrokes(*view, settings);
        view->Clear();
        delete view;
    }
    return 0;
}
