// Undo and redo at 100,000 rows, through the real playlist window (headless): for each change
// of rows, its time without the history ("before"), with its step recorded ("after") and the
// difference in per cent, the time of recording a step alone (without a repaint), then
// the time of its undo and of its redo; then what twenty steps
// hold. Each figure includes the repaint and is the median of five runs on the same list.
//
// Usage: bench_undo_bench [rows, default 100000]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "bench/realistic_playlist.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/clipboard.h"
#include "playlist/editing.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "playlist/sorting.h"
#include "settings/settings_file.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Change {
    const char* name;
    std::function<void()> setUp;  // selection and clipboard, not timed
    std::function<void()> run;
};

class UndoBench {
  public:
    explicit UndoBench(playlist::PlaylistView& view) : view_(view), list_(view.playlist()) {}

    // Times `work` and the repaint that shows it.
    double Timed(const std::function<void()>& work) {
        const auto start = Clock::now();
        work();
        QCoreApplication::processEvents();
        view_.table().viewport()->repaint();
        return Milliseconds(start);
    }

    void Measure(const Change& change) {
        std::vector<double> off, on, step, undo, redo;
        for (int run = 0; run < kRuns; ++run) {
            // Before: the change alone. A step taken outside the timing brings the list back.
            change.setUp();
            const auto start = Clock::now();
            list_.RecordChange("bench");
            step.push_back(Milliseconds(start));
            list_.SetRecording(false);
            off.push_back(Timed(change.run));
            list_.SetRecording(true);
            list_.Undo();
            // After: the change with its step, its undo and its redo, and back once more.
            change.setUp();
            on.push_back(Timed(change.run));
            undo.push_back(Timed([&] { list_.Undo(); }));
            redo.push_back(Timed([&] { list_.Redo(); }));
            list_.Undo();
        }
        const double before = Median(off), after = Median(on);
        std::printf(
            "  %-28s %9.3f ms %9.3f ms %+7.1f %% %7.3f ms   undo %7.3f ms   redo %7.3f ms\n",
            change.name, before, after, (after - before) / before * 100, Median(step), Median(undo),
            Median(redo));
    }

  private:
    playlist::PlaylistView& view_;
    playlist::Playlist& list_;
};

// Blocks of rows spread evenly, together a tenth of the rows.
std::vector<int> Tenth(int count) {
    std::vector<int> rows;
    for (int b = 0; b < 10; ++b)
        for (int r = 0; r < count / 100; ++r) rows.push_back(b * (count / 10) + r);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = std::max(1000, argc > 1 ? std::atoi(argv[1]) : 100000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quorvel::fixtures::TempDir dir;
    const std::string folder = dir.path() + "/";
    std::printf("creating the files of %d rows...\n", rows);
    CreateTrackFiles(dir.path() + "/Music", rows);
    WriteAutosave(folder + "quorvel.qpl", dir.path() + "/Music", rows);

    SettingsFile settings(folder + "quorvel.ini");
    playback::Player player;
    auto* view = new playlist::PlaylistView(nullptr, settings, folder, player);
    view->resize(1000, 700);
    view->show();
    QCoreApplication::processEvents();
    playlist::Playlist& list = view->playlist();
    const int count = list.model().count();
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.SetCurrentTrack(count / 2);
    }
    list.SelectOnly({1, 2, 3, 4, 5}, 1);
    playlist::AddToQueue(list);

    const std::vector<int> tenth = Tenth(count);
    auto selectTenth = [&] { list.SelectOnly(tenth, tenth.front()); };
    auto selectOne = [&] { list.SelectOnly({count / 3}, count / 3); };
    auto none = [] {};
    std::vector<Change> changes = {
        {"sort by title", none, [&] { playlist::SortByColumn(list, 2); }},
        {"reverse", none, [&] { playlist::Reverse(list); }},
        {"randomize", none, [&] { playlist::Randomize(list); }},
        {"delete 10 % (10 blocks)", selectTenth, [&] { playlist::DeleteSelected(list); }},
        {"delete one row", selectOne, [&] { playlist::DeleteSelected(list); }},
        {"crop to 10 %", selectTenth, [&] { playlist::Crop(list); }},
        {"clear", none, [&] { playlist::ClearPlaylist(list); }},
        {"remove duplicates", none, [&] { playlist::RemoveDuplicateEntries(list); }},
        {"remove missing (all exist)", none, [&] { playlist::RemoveMissingFiles(list); }},
        {"move one row up", selectOne, [&] { playlist::MoveUp(list); }},
        {"move 10 % after current", selectTenth, [&] { playlist::MoveAfterCurrent(list); }},
        {"drag one row to the end", selectOne,
         [&] {
             list.RecordChange("Drag");
             list.MoveSelected(count - 1);
         }},
        {"cut 10 %", selectTenth, [&] { playlist::CutTracks(list); }},
        {"paste 10 %",
         [&] {
             selectTenth();
             playlist::CopyTracks(list);
             list.SelectOnly({count / 2}, count / 2);
         },
         [&] { playlist::PasteTracks(list); }},
    };
    std::printf("undo bench: %d rows; median of %d runs, each with its repaint\n", count, kRuns);
    std::printf("  %-28s %12s %12s %9s %10s\n", "change", "before", "after", "added", "step alone");
    UndoBench bench(*view);
    for (const Change& change : changes) bench.Measure(change);

    // Twenty steps of changes that keep the rows, and what they hold beside the list.
    for (int step = 0; step < 20; ++step) {
        if (step % 2)
            playlist::Randomize(list);
        else
            playlist::SortByColumn(list, 2 + step % 4);
    }
    const size_t listBytes = list.model().rows().payloadBytes();
    const size_t held = list.history().heldBytes(&list.model().rows());
    std::printf("  20 steps hold %.1f MiB beside the list's own %.1f MiB (bound %.0f MiB)\n",
                held / 1048576.0, listBytes / 1048576.0,
                playlist::UndoHistory::kByteBudget / 1048576.0);
    const auto start = Clock::now();
    for (int step = 0; step < 20; ++step) list.Undo();
    std::printf("  twenty undos                   %9.3f ms\n", Milliseconds(start));
    delete view;
    return 0;
}
