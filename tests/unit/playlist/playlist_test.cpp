// Rows made from tag readers, the Player's PathList and current row kept in step with the
// rows, moving rows, and calls from a worker thread.
#include "playlist/playlist.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/cell_text.h"

namespace playlist {
namespace {

using testing::FakeTagger;
using testing::FakeTagValues;

class PlaylistTest : public ::testing::Test {
  protected:
    // The list is built from player and a reference to tagger, so both must already exist; member
    // order (tagger, player, list) ensures that. Tests fill tagger.files after construction and
    // still expect AddFile to see those entries.
    PlaylistTest() : list(player, PlaylistOptions{std::ref(tagger)}) {}

    // Adds /known/0 .. /known/(n-1).
    void AddKnown(int n) {
        // The fake tagger accepts these paths without entries in tagger.files, and the tests
        // expect each row's title to be its own path, so "/known/3" is both the title and the path
        // of the fourth row.
        for (int i = 0; i < n; ++i) list.AddFile("/known/" + std::to_string(i));
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        // Column 2 holds the title, column 1 the row number and column 16 the path, matching the
        // expected row in AddedFileGetsItsCellsFromTheTagReader.
        for (int r = 0; r < list.model().count(); ++r) titles.emplace_back(list.model().cell(r, 2));
        return titles;
    }
    std::vector<std::string> Paths() {
        // Player state is read only while holding PlayerLock, including in the threaded tests.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        return player.pathList();
    }
    int CurrentIndex() {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        return player.currentIndex();
    }
    void SetCurrent(int row) {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.SetCurrentTrack(row);
    }
    // The invariants every completed operation leaves behind.
    void ExpectInSync() {
        const PlaylistModel& m = list.model();
        std::vector<std::string> paths = Paths();
        // ASSERT rather than EXPECT, so the loop below never indexes past the end of paths when
        // the sizes differ.
        ASSERT_EQ(paths.size(), static_cast<size_t>(m.count()));
        for (int r = 0; r < m.count(); ++r) {
            EXPECT_EQ(paths[static_cast<size_t>(r)], m.cell(r, 16)) << "row " << r;
            // Numbers are one-based text and keys are zero-based ints, so row 0 must show "1" and
            // have key 0.
            EXPECT_EQ(m.cell(r, 1), std::to_string(r + 1)) << "row " << r;
            EXPECT_EQ(m.key(r), r) << "row " << r;
        }
        int current = CurrentIndex();
        // On an empty list the index must be exactly 0; otherwise it only has to be below count,
        // and no lower bound is checked.
        EXPECT_TRUE(m.count() == 0 ? current == 0 : current < m.count());
    }
    // Builds a selection one row at a time with focus -1. The focus row, when not negative, is
    // given in a separate final call, so the selection does not depend on which row has focus.
    void Select(const std::vector<int>& rows, int focus) {
        list.SelectNone();
        for (int r : rows) list.SelectRows(r, r, -1);
        if (focus >= 0) list.SelectRows(focus, focus - 1, focus);
    }

    FakeTagger tagger;
    playback::Player player;
    Playlist list;
};

TEST(CellText, NumbersAreFormattedAsShown) {
    // Negative, zero, NaN and both infinities all format as "0:00". Fractions are cut, not
    // rounded: 59.99 gives "0:59". Minutes never roll into hours: 3600 gives "60:00". The 1e12
    // case expects 35791394:07, and 35791394 × 60 + 7 = 2147483647, the int maximum.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        const char* text;
    } lengths[] = {{0, "0:00"},    {-5, "0:00"},    {nan, "0:00"},    {inf, "0:00"},
                   {-inf, "0:00"}, {0.5, "0:00"},   {59.99, "0:59"},  {60, "1:00"},
                   {225, "3:45"},  {3600, "60:00"}, {7205, "120:05"}, {1e12, "35791394:07"}};
    for (const Case& c : lengths) EXPECT_EQ(FormatLength(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(FormatOptionalNumber(0), "");
    EXPECT_EQ(FormatOptionalNumber(1999), "1999");
    EXPECT_EQ(FormatOptionalNumber(-3), "-3");
    EXPECT_EQ(FormatBitrate(320), "320 kbit/s");
    EXPECT_EQ(FormatSampleRate(44100), "44100 Hz");
    // Sample rates round to the nearest whole hertz, so 22050.6 shows as 22051.
    EXPECT_EQ(FormatSampleRate(22050.6), "22051 Hz");
    EXPECT_EQ(FormatFileSize(1048576), "1.00 MB");
    EXPECT_EQ(FormatFileSize(0), "0.00 MB");
    // Sizes are bytes over 1048576 with two decimals: 9017753 / 1048576 ≈ 8.59999, shown as
    // "8.60".
    EXPECT_EQ(FormatFileSize(9017753), "8.60 MB");
    // Even a 300-digit value must be cut to fit the formatting buffer.
    EXPECT_LE(FormatSampleRate(1e300).size(), kMaxFormattedBytes);
}

// Zero is handled differently per column. Track 0 gives an empty cell through the optional-number
// rule, while channels 0 still shows "0". A length of 225.7 seconds gives "3:45".
TEST_F(PlaylistTest, AddedFileGetsItsCellsFromTheTagReader) {
    FakeTagValues v;
    v.type = "MP3";
    v.title = "Title";
    v.artist = "Artist";
    v.album = "Album";
    v.genre = "Genre";
    v.comment = "Comment";
    v.track = 0;
    v.year = 2001;
    v.bitrate = 320;
    v.sampleRate = 48000;
    v.channels = 0;
    v.length = 225.7;
    v.fileSize = 1048576;
    v.fileName = "song.mp3";
    v.filePath = "/music/song.mp3";
    v.fileExtension = "mp3";
    v.sha1 = std::string(40, 'a');
    tagger.files["/music/song.mp3"] = v;

    list.AddFile("/music/song.mp3");

    ASSERT_EQ(list.model().count(), 1);
    const char* expected[kColumnCount] = {"MP3",
                                          "1",
                                          "Title",
                                          "Artist",
                                          "Album",
                                          "3:45",
                                          "Genre",
                                          "",
                                          "2001",
                                          "320 kbit/s",
                                          "0",
                                          "48000 Hz",
                                          "song.mp3",
                                          "mp3",
                                          "1.00 MB",
                                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                          "/music/song.mp3",
                                          "Comment"};
    for (int c = 0; c < kColumnCount; ++c) EXPECT_EQ(list.model().cell(0, c), expected[c]) << c;
    EXPECT_EQ(list.model().key(0), 0);
    EXPECT_EQ(Paths(), std::vector<std::string>{"/music/song.mp3"});
}

TEST_F(PlaylistTest, FileNoTaggerAcceptsIsNotAdded) {
    list.AddFile("/unknown/file.wav");
    EXPECT_EQ(list.model().count(), 0);
    EXPECT_TRUE(Paths().empty());
}

// AddFile puts the path exactly as given into the Player's list. Only SyncPaths replaces it with
// the path column the tag reader reported.
TEST_F(PlaylistTest, PathListHoldsThePathAsGivenUntilTheNextSync) {
    FakeTagValues v;
    v.filePath = "/canonical/a.flac";
    tagger.files["/link/a.flac"] = v;
    list.AddFile("/link/a.flac");
    EXPECT_EQ(Paths(), std::vector<std::string>{"/link/a.flac"});
    list.SyncPaths();
    list.Renumber();
    EXPECT_EQ(Paths(), std::vector<std::string>{"/canonical/a.flac"});
}

// Rows 0 and 2 lie before the current row 4, so its index drops by two to 2 while it still names
// /known/4.
TEST_F(PlaylistTest, RemovingRowsKeepsPathsNumbersAndCurrentItemInStep) {
    AddKnown(6);
    ExpectInSync();
    SetCurrent(4);  // /known/4
    list.model().removeRowList({0, 2});
    list.SyncPaths();
    list.Renumber();
    ExpectInSync();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"/known/1", "/known/3", "/known/4", "/known/5"}));
    EXPECT_EQ(CurrentIndex(), 2);
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        EXPECT_EQ(player.currentPath(), "/known/4");
    }
}

// Removing current row 1 of four leaves index 1, which now names /known/2. Removing the current
// last row 2 of three leaves two rows, so the index is clamped to 1.
TEST_F(PlaylistTest, RemovingTheCurrentRowKeepsItsIndexClampedToTheList) {
    AddKnown(4);
    SetCurrent(1);
    list.model().removeRowList({1});
    list.SyncPaths();
    list.Renumber();
    ExpectInSync();
    EXPECT_EQ(CurrentIndex(), 1);  // now the row that moved into its place

    SetCurrent(2);  // the last row
    list.model().removeRowList({2});
    list.SyncPaths();
    list.Renumber();
    ExpectInSync();
    EXPECT_EQ(CurrentIndex(), 1);
}

// Clear empties rows and paths and resets the index to 0, but the play queue is separate state and
// keeps its entry.
TEST_F(PlaylistTest, ClearEmptiesRowsAndPathsButLeavesTheQueue) {
    AddKnown(3);
    SetCurrent(2);
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.playQueue().push_back("/known/1");
    }
    list.Clear();
    EXPECT_EQ(list.model().count(), 0);
    ExpectInSync();
    EXPECT_EQ(CurrentIndex(), 0);
    playback::PlayerLockGuard lock(playback::PlayerLock());
    EXPECT_EQ(player.playQueue(), std::vector<std::string>{"/known/1"});
}

// A stale path and an index of 5 are both replaced even though no row exists to sync from.
TEST_F(PlaylistTest, SyncOnAnEmptyPlaylistLeavesEmptyPathsAndRowZero) {
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.pathList() = {"/stale"};
        player.setCurrentIndex(5);
    }
    list.SyncPaths();
    list.Renumber();
    ExpectInSync();
}

// Moving down puts the block just after the target row, as in "one row down", where row 1 lands
// after row 3. Moving up puts it just before, as in "one row up", where row 4 lands before row 1.
// A target equal to the count appends at the end.
TEST_F(PlaylistTest, MovingSelectedRowsKeepsTheirOrderAndSelectsThem) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        int target;
        std::vector<int> order;  // original rows in their new order
    } cases[] = {
        {"one row down", {1}, 3, {0, 2, 3, 1, 4, 5}},
        {"one row up", {4}, 1, {0, 4, 1, 2, 3, 5}},
        {"scattered down", {0, 2}, 4, {1, 3, 4, 0, 2, 5}},
        {"scattered up", {3, 5}, 1, {0, 3, 5, 1, 2, 4}},
        {"around the target", {1, 4}, 3, {0, 2, 3, 1, 4, 5}},
        {"onto the first selected", {2, 4, 5}, 2, {0, 1, 2, 4, 5, 3}},
        {"past the end", {1, 2}, 6, {0, 3, 4, 5, 1, 2}},
        {"to the top", {3, 4}, 0, {3, 4, 0, 1, 2, 5}},
        {"onto the last row", {0}, 5, {1, 2, 3, 4, 5, 0}},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddKnown(6);
        // Row 3 is the current item in every case, including "scattered up", where it is itself
        // moved.
        SetCurrent(3);
        // Focus goes to the first selected row, which the test later expects to be the focused row
        // after the move.
        Select(c.selected, c.selected.front());
        list.MoveSelected(c.target);

        std::vector<std::string> expected;
        for (int r : c.order) expected.push_back("/known/" + std::to_string(r));
        EXPECT_EQ(Titles(), expected) << c.name;
        ExpectInSync();
        // The current item follows its row.
        EXPECT_EQ(Titles()[static_cast<size_t>(CurrentIndex())], "/known/3") << c.name;
        // The moved block is selected and its first row has the focus.
        std::vector<int> selected = list.SelectedRows();
        ASSERT_EQ(selected.size(), c.selected.size()) << c.name;
        for (size_t i = 0; i < selected.size(); ++i)
            EXPECT_EQ(Titles()[static_cast<size_t>(selected[i])],
                      "/known/" + std::to_string(c.selected[i]))
                << c.name;
        EXPECT_EQ(list.FocusedSelectedRow(), selected.front()) << c.name;
    }
}

// The INDEX values stored in the file, including 99, are ignored. Rows are numbered by their
// position after the rows already present: 3 read, 1 added, 3 read again gives 7 rows, the last
// numbered "7".
TEST_F(PlaylistTest, ReadingNumbersRowsAfterTheExistingOnesAndFillsPaths) {
    quorvel::fixtures::TempDir dir;
    const std::string path = dir.file("p.qpl");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(
        "<QUORVEL_PLAYLIST 0.3\n"
        "<PLAYLIST_ITEM 0\nTYPE MP3\nINDEX 1\nTITLE a\nFILEPATH /a.mp3\n>\n"
        "<PLAYLIST_ITEM 1\nTYPE MP3\nINDEX 2\nTITLE b\nFILEPATH /b.mp3\n>\n"
        "<PLAYLIST_ITEM 2\nTYPE MP3\nINDEX 99\nTITLE c\nFILEPATH /c.mp3\n>\n>\n",
        f);
    std::fclose(f);

    EXPECT_TRUE(list.ReadFile(path));
    EXPECT_EQ(list.model().cell(2, 1), "3");
    ExpectInSync();

    AddKnown(1);
    EXPECT_TRUE(list.ReadFile(path));
    EXPECT_EQ(list.model().count(), 7);
    EXPECT_EQ(list.model().cell(6, 1), "7");
    EXPECT_EQ(list.model().cell(6, 2), "c");
    ExpectInSync();

    // A missing file returns false and leaves the seven rows unchanged.
    EXPECT_FALSE(list.ReadFile(dir.file("missing.qpl")));
    EXPECT_EQ(list.model().count(), 7);
}

// Writing and then reading back after Clear must reproduce the same titles in the same order, with
// paths and numbers back in step.
TEST_F(PlaylistTest, WrittenPlaylistReadsBackIntoTheSameRows) {
    quorvel::fixtures::TempDir dir;
    AddKnown(5);
    ASSERT_TRUE(list.WriteFile(dir.file("w.qpl")));
    std::vector<std::string> before = Titles();
    list.Clear();
    ASSERT_TRUE(list.ReadFile(dir.file("w.qpl")));
    EXPECT_EQ(Titles(), before);
    ExpectInSync();
}

// The path ends in a two-byte UTF-8 character and exceeds kMaxCellBytes. The path column keeps it
// whole through the model, the Player's list and a file round trip, while the 3000-byte title is
// clipped to kMaxCellBytes.
TEST_F(PlaylistTest, PathLongerThanACellKeepsWholeThroughRowsPathListAndFile) {
    // Linux allows 4095 bytes; other cells keep their 2047.
    const std::string path = "/" + std::string(3000, 'p') + "/\xC3\xA9.flac";
    tagger.files[path] = {};
    tagger.files[path].filePath = path;
    tagger.files[path].title = std::string(3000, 't');
    list.AddFile(path);
    ASSERT_EQ(list.model().count(), 1);
    EXPECT_EQ(list.model().cell(0, 16), path);
    EXPECT_EQ(list.model().cell(0, 2).size(), kMaxCellBytes);
    ExpectInSync();

    quorvel::fixtures::TempDir dir;
    ASSERT_TRUE(list.WriteFile(dir.file("long.qpl")));
    list.Clear();
    ASSERT_TRUE(list.ReadFile(dir.file("long.qpl")));
    ASSERT_EQ(list.model().count(), 1);
    EXPECT_EQ(list.model().cell(0, 16), path);
    EXPECT_EQ(Paths(), std::vector<std::string>{path});
}

// Rows from the worker are added on the UI thread, so this thread keeps pumping events, at most 10
// ms per call, until the worker signals it is done. Without that, the worker's calls would never
// complete.
TEST_F(PlaylistTest, WorkerThreadAddsRowsThroughTheUiThread) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) list.AddFile("/known/" + std::to_string(i));
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(list.model().count(), 50);
    ExpectInSync();
    EXPECT_EQ(Titles().back(), "/known/49");
}

TEST_F(PlaylistTest, WorkerCallsFailFastOnceTheUiShutsDown) {
    std::atomic<int> started{0};
    std::atomic<bool> done{false};
    // The UI thread never pumps events here: without shutdown the worker would wait forever.
    std::thread worker([&] {
        started = 1;
        list.AddFile("/known/0");
        list.Clear();
        done = true;
    });
    while (!started) std::this_thread::yield();
    list.Shutdown();
    worker.join();
    EXPECT_TRUE(done);
    QCoreApplication::processEvents();  // the dropped work must not run now either
    // Neither the add nor the clear from the worker may reach the model, even after events are
    // processed.
    EXPECT_EQ(list.model().count(), 0);
    ExpectInSync();
}

}  // namespace
}  // namespace playlist
