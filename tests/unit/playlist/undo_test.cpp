// Undo and redo of the playlist's changes: every change of rows on a list with a current
// track, a queue, a selection and a track of a CD image comes back as it was, and goes
// again as it went; a playing track goes on playing; the history keeps its steps within its
// memory bound on a large list.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/clipboard.h"
#include "playlist/cue_rows.h"
#include "playlist/editing.h"
#include "playlist/playlist.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "playlist/sorting.h"
#include "rows_in_step.h"
#include "settings/settings_file.h"

namespace playlist {
namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using testing::ExpectRowsInStep;
using testing::FakeTagger;
using testing::FakeTagValues;

// Column 2 holds the title; both sort steps sort by it, so the eight one-letter titles set in
// UndoWorld end in the order a, b, c, … once sorted.
constexpr int kTitle = 2;

// What an undo must bring back.
struct ListShot {
    std::vector<std::vector<std::string>> rows;  // every cell of every row
    // Row indexes as SelectedRows gives them, compared as a whole vector, so a change in their
    // order counts as a difference too.
    std::vector<int> selected;
    int focus = -1;
    // The Player's current index; currentPath is taken as well, so an undo that puts the right
    // index back on a different file still fails.
    int current = 0;
    std::string currentPath;
    // Queued paths, compared by text, so the queue must come back naming the same files in the
    // same order.
    std::vector<std::string> queue;
};

// Compares field by field; SCOPED_TRACE adds "undone" or "redone", and the caller's trace adds the
// change's name, so a failure says which step and which direction broke.
void ExpectSame(const ListShot& got, const ListShot& want, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.selected, want.selected);
    EXPECT_EQ(got.focus, want.focus);
    EXPECT_EQ(got.current, want.current);
    EXPECT_EQ(got.currentPath, want.currentPath);
    EXPECT_EQ(got.queue, want.queue);
}

// The only source the player gets in these tests: two channels, a length of 100 and a position
// stuck at 0; read fills every asked-for sample with 0.0 and reports all count of them as read.
class SilentSource final : public quorvel::PcmSource {
  public:
    int channelCount() override { return 2; }
    double length() override { return 100; }
    double position() override { return 0; }
    void seek(double) override {}
    int read(double* buffer, int count) override {
        std::fill(buffer, buffer + count, 0.0);
        return count;
    }
};

// An output that opens at once and keeps only a running flag; start drops the callback and its
// argument, so this class never calls the render callback.
class IdleOutput final : public quorvel::AudioOutput {
  public:
    bool open() override { return true; }
    void close() override {}
    void start(quorvel::RenderCallback, void*) override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() override { return running_; }
    double sampleRate() override { return 44100; }

  private:
    bool running_ = false;
};

// A playlist window of eight rows: real files (one of them gone), a path twice, a track of
// a CD image; row 3 current, two paths queued, rows 1, 2 and 5 selected with the focus on 2.
class UndoWorld {
  public:
    // Members are built in declaration order, dir, settings, opened, player, audio, which lets
    // settings use dir, the player's source hook point at opened, and audio take player and
    // settings. The view is made only after the music folder exists. Each row's title is
    // registered with Known before its AddFile; row 6 reuses file a and registers it again as "e",
    // and row 7 gets a ".gone" path that is never written.
    UndoWorld()
        : settings(dir.file("quorvel.ini")),
          player(PlayerOptions(&opened)),
          audio(player, settings, AudioOptions()) {
        audio.Start(nullptr);
        std::filesystem::create_directories(dir.path() + "/music");
        view = std::make_unique<PlaylistView>(nullptr, settings, dir.path() + "/", player,
                                              PlaylistOptions{std::ref(tagger)});
        const char* titles[] = {"h", "c", "a", "f", "b", "g", "e", "d"};
        for (int i = 0; i < 8; ++i) {
            std::string path = File(titles[i]);
            if (i == 6) path = File(titles[2]);  // the same file as row 2
            if (i == 7) path += ".gone";         // no such file
            if (i != 7) std::ofstream(path).put('x');
            Known(path, titles[i]);
            view->AddFile(path);
        }
        // Row 4's path cell becomes a track address inside file b; SyncPaths and Renumber follow
        // so the Player's path list and the "#" cells match the edited rows, as ExpectRowsInStep
        // checks.
        list().model().setCell(4, kPathCell, TrackRowAddress(File("b"), {1000, 2000}));
        list().SyncPaths();
        list().Renumber();
        {
            PlayerLockGuard lock(PlayerLock());
            // Current row and queue are set under the player lock; the queue holds the path cells
            // of rows 5 and 1, in that order.
            player.SetCurrentTrack(3);
            player.playQueue() = {std::string(list().model().cell(5, kPathCell)),
                                  std::string(list().model().cell(1, kPathCell))};
        }
        list().SelectOnly({1, 2, 5}, 2);
    }
    // The view is dropped before audio.Stop; the other members then go in reverse declaration
    // order, so audio goes before the player and the player before settings and dir.
    ~UndoWorld() {
        view.reset();
        audio.Stop();
    }

    Playlist& list() { return view->playlist(); }
    std::string File(const std::string& name) const { return dir.path() + "/music/" + name; }
    // Makes `path` readable by the fake tagger, titled `title`.
    void Known(const std::string& path, const std::string& title) {
        FakeTagValues v;
        v.title = title;
        v.filePath = path;
        tagger.files[path] = v;
    }

    // Copies every cell of every row plus selection and focus, then reads current index, path and
    // queue under one lock so the three agree.
    ListShot Shot() {
        ListShot shot;
        const PlaylistModel& m = list().model();
        for (int r = 0; r < m.count(); ++r) {
            shot.rows.emplace_back();
            for (int c = 0; c < kColumnCount; ++c) shot.rows.back().emplace_back(m.cell(r, c));
        }
        shot.selected = list().SelectedRows();
        shot.focus = list().FocusedRow();
        PlayerLockGuard lock(PlayerLock());
        shot.current = player.currentIndex();
        shot.currentPath = player.currentPath();
        shot.queue = player.playQueue();
        return shot;
    }

    quorvel::fixtures::TempDir dir;
    SettingsFile settings;
    // Every path the player's createSource hook is asked to open, in order; the undo tests expect
    // it to stay empty or keep a single entry.
    std::vector<std::string> opened;
    playback::Player player;
    playback::AudioSystem audio;
    FakeTagger tagger;
    std::unique_ptr<PlaylistView> view;

  private:
    static playback::PlayerOptions PlayerOptions(std::vector<std::string>* opened) {
        playback::PlayerOptions options;
        // Records the path before handing out a new SilentSource, so any open of a track, by an
        // undo or otherwise, shows up in opened.
        options.createSource = [opened](const char* path) -> quorvel::PcmSource* {
            opened->push_back(path);
            return new SilentSource;
        };
        return options;
    }
    // A manual thread mode with IdleOutput as the streamer.
    static playback::AudioSystemOptions AudioOptions() {
        playback::AudioSystemOptions options;
        options.createStreamer = [](const char*) { return new IdleOutput; };
        options.threadMode = playback::AudioThreadMode::kManual;
        return options;
    }
};

// prepare runs before the "before" snapshot, so setup it does, copying tracks or writing a file,
// is not part of the step that is undone and redone.
struct Change {
    const char* name;  // the step's name in the menu
    std::function<void(UndoWorld&)> prepare;
    std::function<void(UndoWorld&)> run;
};

std::vector<Change> EveryChange() {
    // Wraps a free function on Playlist into a step on the world's list.
    auto on = [](void (*operation)(Playlist&)) {
        return [operation](UndoWorld& w) { operation(w.list()); };
    };
    auto none = [](UndoWorld&) {};
    // Writes a real file "new" and registers its title, so the adding steps have a readable file
    // that is not yet in the list.
    auto newFile = [](UndoWorld& w) {
        std::ofstream(w.File("new")).put('x');
        w.Known(w.File("new"), "new");
    };
    std::vector<Change> changes;
    changes.push_back({"Delete", none, on(DeleteSelected)});
    changes.push_back({"Crop", none, on(Crop)});
    changes.push_back({"Clear", none, on(ClearPlaylist)});
    changes.push_back({"Remove missing files", none, on(RemoveMissingFiles)});
    changes.push_back({"Remove duplicates", none, on(RemoveDuplicateEntries)});
    changes.push_back({"Sort", none, [](UndoWorld& w) { SortByColumn(w.list(), kTitle); }});
    // The same sort as the line before, reached through the view; both must be recorded under the
    // name "Sort".
    changes.push_back({"Sort", none, [](UndoWorld& w) { w.view->Sort(kTitle); }});
    changes.push_back({"Reverse", none, on(Reverse)});
    changes.push_back({"Randomize", none, on(Randomize)});
    changes.push_back({"Move up", none, on(MoveUp)});
    changes.push_back({"Move down", none, on(MoveDown)});
    changes.push_back({"Move after current", none, on(MoveAfterCurrent)});
    // Raises the table's drop signal at row 6 with rows 1, 2 and 5 selected, as a finished row
    // drag would.
    changes.push_back({"Drag", none, [](UndoWorld& w) { emit w.view->table().rowDragDropped(6); }});
    changes.push_back({"Cut", none, [](UndoWorld& w) { CutTracks(w.list()); }});
    // Copying happens in prepare, so only the paste lands in the history and an undo must remove
    // just the pasted rows.
    changes.push_back({"Paste", [](UndoWorld& w) { CopyTracks(w.list()); },
                       [](UndoWorld& w) { PasteTracks(w.list()); }});
    changes.push_back({"Drop files", newFile, [](UndoWorld& w) {
                           // Drops the new file along with file a, which rows 2 and 6 already
                           // hold.
                           w.view->DropFiles({w.File("new"), w.File("a")});
                       }});
    changes.push_back({"Add files", newFile, [](UndoWorld& w) {
                           w.view->QueueFile(w.File("new"));
                           w.view->QueueFile(w.File("c"));
                           w.view->FinishQueuedFiles();
                       }});
    changes.push_back({"New playlist", newFile, [](UndoWorld& w) {
                           // StartForwardedChange names the step, so the Clear and the queued add
                           // after it must form the single step named "New playlist" that the test
                           // expects.
                           w.view->StartForwardedChange("New playlist");
                           w.view->Clear();
                           w.view->QueueFile(w.File("new"));
                           w.view->FinishQueuedFiles();
                       }});
    changes.push_back({"Open", newFile, [](UndoWorld& w) {
                           w.view->StartForwardedChange("Open");
                           w.view->QueueFile(w.File("new"));
                           w.view->FinishQueuedFiles();
                       }});
    return changes;
}

// Each change gets a fresh world so all start from the same eight rows. ASSERT_NE makes sure the
// change altered the rows here, so its undo is not checked against an unchanged list. After one
// undo no further undo is possible and the redo carries the same name; after one redo a second
// Redo returns false.
TEST(Undo, EveryChangeComesBackAsItWasAndGoesAgainAsItWent) {
    for (const Change& change : EveryChange()) {
        SCOPED_TRACE(change.name);
        UndoWorld w;
        change.prepare(w);
        const ListShot before = w.Shot();
        change.run(w);
        const ListShot after = w.Shot();
        ASSERT_NE(before.rows, after.rows);
        EXPECT_EQ(w.list().history().undoName(), change.name);
        EXPECT_EQ(w.list().history().undoCount(), 1u) << "one step a change";

        ASSERT_TRUE(w.list().Undo());
        ExpectSame(w.Shot(), before, "undone");
        ExpectRowsInStep(w.list().model(), w.player);
        EXPECT_EQ(w.list().history().redoName(), change.name);
        EXPECT_FALSE(w.list().history().canUndo());

        ASSERT_TRUE(w.list().Redo());
        ExpectSame(w.Shot(), after, "redone");
        ExpectRowsInStep(w.list().model(), w.player);
        EXPECT_FALSE(w.list().Redo());
        EXPECT_TRUE(w.opened.empty()) << "an undo plays nothing";
    }
}

// PlayTrack opens row 3's file exactly once; that opened path is what must keep playing through
// every undo and redo below.
TEST(Undo, APlayingTrackPlaysOnAndItsRowFollowsIt) {
    UndoWorld w;
    {
        PlayerLockGuard lock(PlayerLock());
        w.player.PlayTrack(3, true);
    }
    ASSERT_EQ(w.opened.size(), 1u);
    const std::string playing = w.opened.front();
    auto expectPlaying = [&](int row) {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_TRUE(w.player.isLoaded());
        EXPECT_EQ(w.player.currentPath(), playing);
        EXPECT_EQ(w.player.currentIndex(), row);
    };
    // Sorted away and back: the row of the playing track is current again.
    SortByColumn(w.list(), kTitle);
    // The row the playing track lands on after the sort; a redo must put the current index back on
    // it.
    const int sorted = w.Shot().current;
    ASSERT_TRUE(w.list().Undo());
    expectPlaying(3);
    ASSERT_TRUE(w.list().Redo());
    expectPlaying(sorted);
    // Its row deleted, then the deletion undone: still playing, its row back and current.
    ASSERT_TRUE(w.list().Undo());
    // From the state before the sort, only the playing row 3 is selected and focused, so the
    // deletion takes the playing track's row away.
    w.list().SelectOnly({3}, 3);
    DeleteSelected(w.list());
    ASSERT_TRUE(w.list().Undo());
    expectPlaying(3);
    // A redo takes its row away again; it plays on from the row current in that state.
    ASSERT_TRUE(w.list().Redo());
    {
        // Only loaded and path are checked here; the row that becomes current once the track's row
        // is gone is left unchecked.
        PlayerLockGuard lock(PlayerLock());
        EXPECT_TRUE(w.player.isLoaded());
        EXPECT_EQ(w.player.currentPath(), playing);
    }
    EXPECT_EQ(w.opened.size(), 1u) << "nothing was opened again";
}

// An empty history makes Undo and Redo return false and leaves every field of the list as it was.
TEST(Undo, ANewChangeForgetsTheRedoStepsAndAnEmptyHistoryDoesNothing) {
    UndoWorld w;
    const ListShot start = w.Shot();
    EXPECT_FALSE(w.list().Undo());
    EXPECT_FALSE(w.list().Redo());
    ExpectSame(w.Shot(), start, "nothing to undo");

    // Undoing the Randomize leaves a redo step; the Delete that follows drops it, so the history
    // holds only Reverse and Delete, and two undos reach the start.
    Reverse(w.list());
    Randomize(w.list());
    ASSERT_TRUE(w.list().Undo());
    EXPECT_TRUE(w.list().history().canRedo());
    DeleteSelected(w.list());
    EXPECT_FALSE(w.list().history().canRedo());
    EXPECT_EQ(w.list().history().undoName(), "Delete");
    ASSERT_TRUE(w.list().Undo());
    ASSERT_TRUE(w.list().Undo());
    ExpectSame(w.Shot(), start, "back to the start through a forgotten branch");
    // A change that changes nothing records nothing.
    w.list().SelectNone();
    DeleteSelected(w.list());
    CutTracks(w.list());
    MoveUp(w.list());
    MoveAfterCurrent(w.list());
    EXPECT_FALSE(w.list().history().canUndo());
}

// Cells like those of a real library: a long path, tags, a SHA-1.
CellTexts LibraryRow(int i) {
    // Artist cycles over 700 names and the album changes every 12 rows; for i = 1234 that gives
    // Artist 534, Album 102, a length of "4:44" and track 11. Cell 17 ends in i % 10, so only ten
    // distinct values occur.
    CellTexts cells;
    const std::string n = std::to_string(i);
    cells[0] = "FLAC";
    cells[2] = "Title of the track number " + n;
    cells[3] = "Artist " + std::to_string(i % 700);
    cells[4] = "Album " + std::to_string(i / 12);
    cells[5] = "4:" + std::to_string(10 + i % 50);
    cells[6] = "Rock";
    cells[7] = std::to_string(1 + i % 12);
    cells[8] = "1999";
    cells[13] = "44100";
    cells[14] = std::to_string(20000000 + i);
    cells[15] = "Title of the track number " + n + ".flac";
    cells[kPathCell] = "/home/someone/Music/Artist " + std::to_string(i % 700) + "/Album " +
                       std::to_string(i / 12) + "/Title of the track number " + n + ".flac";
    cells[17] = "3f786850e387550fdab836ed7d6dc881de23001" + std::to_string(i % 10);
    return cells;
}

TEST(Undo, TwentyStepsOnAHundredThousandRowsStayWithinTheBound) {
    // Keys run 0 to 99999 in row order; listBytes is the list's own size, recorded next to the
    // history's size for comparison.
    constexpr int kRows = 100000;
    playback::Player player;
    FakeTagger tagger;
    Playlist list(player, PlaylistOptions{std::ref(tagger)});
    std::vector<CellTexts> rows;
    std::vector<int32_t> keys;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(LibraryRow(i));
        keys.push_back(i);
    }
    list.model().appendRows(std::move(rows), keys);
    list.SyncPaths();
    list.Renumber();
    const size_t listBytes = list.model().rows().payloadBytes();

    // Every kind of change that keeps most rows, and a few that drop some.
    for (int step = 0; step < 25; ++step) {
        // Twenty-five steps through six kinds. Deletions (steps 3, 9, 15, 21) select rows such as
        // 21, 147 and 21000 for step 21, all inside the 100000 rows; moves (steps 4, 10, 16, 22)
        // pick pairs such as 44 and 52.
        switch (step % 6) {
            case 0:
                SortByColumn(list, kTitle);
                break;
            case 1:
                Reverse(list);
                break;
            case 2:
                Randomize(list);
                break;
            case 3:
                list.SelectOnly({step, step * 7, step * 1000}, step);
                DeleteSelected(list);
                break;
            case 4:
                list.SelectOnly({step * 11, step * 13}, step * 11);
                MoveAfterCurrent(list);
                break;
            default:
                list.SelectOnly({step * 3}, step * 3);
                MoveDown(list);
                break;
        }
    }
    const UndoHistory& history = list.history();
    // At least kKeptSteps steps must be held after 25 changes.
    EXPECT_GE(history.undoCount(), UndoHistory::kKeptSteps);
    // Measures what the history holds given the list's current rows; RecordProperty puts both
    // sizes in the test report.
    const size_t held = history.heldBytes(&list.model().rows());
    RecordProperty("history_bytes", std::to_string(held));
    RecordProperty("list_bytes", std::to_string(listBytes));
    EXPECT_LE(held, UndoHistory::kByteBudget);
    // Twenty undos give back the list as it was twenty changes ago, in step with the Player.
    for (size_t i = 0; i < UndoHistory::kKeptSteps; ++i) ASSERT_TRUE(list.Undo());
    ExpectRowsInStep(list.model(), player);
}

}  // namespace
}  // namespace playlist
