// The editing operations through the playlist's API: sorting, reversing, randomising,
// selecting, removing, moving and queueing, each leaving the PathList, the numbering, the
// current track and the queue in step with the rows.
#include "playlist/editing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/playlist.h"
#include "playlist/sorting.h"
#include "rows_in_step.h"

namespace playlist {
namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using testing::FakeTagger;
using testing::FakeTagValues;

// Column positions in the playlist model. kPath is the file path column, the one
// RemoveDuplicateEntries is checked against.
constexpr int kTitle = 2, kArtist = 3, kLength = 5, kFileSize = 14, kPath = 16;

class EditingTest : public ::testing::Test {
  protected:
    // The playlist reads tags through a reference to `tagger`, which is declared first and so
    // outlives it.
    EditingTest() : list(player, PlaylistOptions{std::ref(tagger)}) {}

    // One row per entry; the path is "/m/<title>" unless given.
    struct Track {
        // Only the title is required. An empty path becomes "/m/<title>" in Add.
        Track(std::string t, std::string a = "", double l = 0, int64_t s = 0, std::string p = "")
            : title(std::move(t)), artist(std::move(a)), length(l), size(s), path(std::move(p)) {}
        std::string title, artist;
        double length;
        int64_t size;
        std::string path;
    };
    // Every track is stored in the fake tagger under a fresh key "/add/N", and AddFile reads it
    // through that key. `added_` keeps the keys unique even across Clear calls.
    void Add(const std::vector<Track>& tracks) {
        for (const Track& t : tracks) {
            FakeTagValues v;
            v.title = t.title;
            v.artist = t.artist;
            v.length = t.length;
            v.fileSize = t.size;
            v.filePath = t.path.empty() ? "/m/" + t.title : t.path;
            // A reused key would overwrite an earlier track's values in the fake tagger.
            const std::string key = "/add/" + std::to_string(added_++);
            tagger.files[key] = v;
            list.AddFile(key);
        }
        // Rows then carry their own "File path" cells in the PathList.
        list.SyncPaths();
        list.Renumber();
    }
    void AddTitles(const std::vector<std::string>& titles) {
        std::vector<Track> tracks;
        for (const std::string& t : titles) tracks.emplace_back(t);
        Add(tracks);
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int r = 0; r < list.model().count(); ++r)
            texts.emplace_back(list.model().cell(r, column));
        return texts;
    }
    std::vector<std::string> Titles() const { return Column(kTitle); }
    // Player state is read under the player lock, like every player access in this fixture.
    int Current() {
        PlayerLockGuard lock(PlayerLock());
        return player.currentIndex();
    }
    std::string CurrentPath() {
        PlayerLockGuard lock(PlayerLock());
        return player.currentPath();
    }
    void SetCurrent(int row) {
        PlayerLockGuard lock(PlayerLock());
        player.SetCurrentTrack(row);
    }
    // The queue comes back by value, so later edits to the playlist do not change what a test
    // holds.
    playback::PlayQueue Queue() {
        PlayerLockGuard lock(PlayerLock());
        return player.playQueue();
    }
    // A focus of -1 selects the rows without naming a focused row.
    void Select(const std::vector<int>& rows, int focus = -1) { list.SelectOnly(rows, focus); }
    // What every completed operation leaves behind.
    void ExpectInSync() {
        testing::ExpectRowsInStep(list.model(), player);
        const PlaylistModel& m = list.model();
        PlayerLockGuard lock(PlayerLock());
        const int current = player.currentIndex();
        // An empty playlist must have current index 0. Any other playlist must have a current
        // index that names an existing row.
        EXPECT_TRUE(m.count() == 0 ? current == 0 : current >= 0 && current < m.count());
    }

    FakeTagger tagger;
    playback::Player player;
    Playlist list;
    int added_ = 0;
};

// ---- sorting ---------------------------------------------------------------------------

TEST(SortComparison, NumericCellsReadAsTheValueTheyShow) {
    // The huge number overflows a double and reads as HUGE_VAL. The tiny one underflows to 0.
    const std::string huge = "1" + std::string(400, '0'), tiny = "0." + std::string(400, '0') + "1";
    struct Case {
        std::string text;
        std::optional<double> value;
    } cases[] = {
        {"3:45", 225},
        {"0:05", 5},
        {"120:05", 7205},
        {"1:02:03", 3723},
        {"0.12 MB", 0.12},
        {"8.60 MB", 8.6},
        {"320 kbit/s", 320},
        {"44100 Hz", 44100},
        {"  \t12", 12},
        {"-7", -7},
        {"+5x", 5},
        {"12.", 12},
        {"1.5.3", 1.5},
        {"3:x", 3},
        {huge, HUGE_VAL},
        {tiny, 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"- 5", std::nullopt},
        {":30", std::nullopt},
    };
    // Times read as seconds, for example "1:02:03" is 3600 + 120 + 3 = 3723. Leading blanks are
    // skipped, reading stops at the first character that does not fit, as in "1.5.3" giving 1.5
    // and "3:x" giving 3, and text with no leading number has no value.
    for (const Case& c : cases) EXPECT_EQ(CellValue(c.text), c.value) << c.text;
}

TEST(SortComparison, TextIgnoresTheCaseOfAsciiLettersOnly) {
    EXPECT_EQ(CompareIgnoringAsciiCase("abc", "ABC"), 0);
    // A string that is a prefix of the other sorts first once the case is folded.
    EXPECT_LT(CompareIgnoringAsciiCase("ab", "ABC"), 0);
    EXPECT_LT(CompareIgnoringAsciiCase("Apple", "banana"), 0);
    EXPECT_LT(CompareIgnoringAsciiCase("", "a"), 0);
    // Letters fold to lower case, so "_" (0x5F) sorts before them.
    EXPECT_LT(CompareIgnoringAsciiCase("_", "A"), 0);
    // Other bytes by their unsigned value: "É" (C3 89) is not "é" (C3 A9), and both sort
    // after ASCII.
    EXPECT_NE(CompareIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"), 0);
    // Byte C3 is above every ASCII letter, so the UTF-8 text sorts after "z".
    EXPECT_GT(CompareIgnoringAsciiCase("\xC3\xA9", "z"), 0);
}

TEST_F(EditingTest, EachColumnAlternatesItsOwnDirectionAndHashAlwaysSortsDescending) {
    // Titles differ in case so that the sort shows it folds case. The artists are all distinct, so
    // the artist sort has a single possible result.
    Add({{"b", "Y"}, {"C", "X"}, {"a", "Z"}, {"B", "W"}});
    SetCurrent(1);  // "C"
    SortByColumn(list, kTitle);
    // Equal rows keep their order: "b" came from row 0 and "B" from row 3.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "B", "C"}));  // equal rows keep order
    EXPECT_EQ(CurrentPath(), "/m/C");
    // The current track follows its path, "/m/C", to its new row.
    EXPECT_EQ(Current(), 3);
    ExpectInSync();

    SortByColumn(list, kArtist);  // the artist column's first sort: ascending
    EXPECT_EQ(Column(kArtist), (std::vector<std::string>{"W", "X", "Y", "Z"}));
    SortByColumn(list, kTitle);  // the title column's second: descending
    // After the artist sort the rows were B, C, b, a, so the descending sort keeps B before b.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"C", "B", "b", "a"}));
    SortByColumn(list, kTitle);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "B", "b", "C"}));
    EXPECT_EQ(list.sortState().sortColumn, kTitle);

    // "#" reverses every time.
    SortByColumn(list, 1);
    // The "#" column reverses the order it was given each time: a, B, b, C becomes C, b, B, a.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"C", "b", "B", "a"}));
    SortByColumn(list, 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "B", "b", "C"}));
    EXPECT_EQ(CurrentPath(), "/m/C");
    EXPECT_EQ(Current(), 3);
    ExpectInSync();

    // Positions outside the table change nothing.
    SortByColumn(list, -1);
    // Positions outside the table also leave the remembered sort column and direction untouched.
    SortByColumn(list, kColumnCount);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "B", "b", "C"}));
}

TEST_F(EditingTest, NumericColumnsSortByTheValueTheyShowEmptyCellsLowest) {
    constexpr int kTrack = 7, kBitrate = 9, kSampleRate = 11;
    using Texts = std::vector<std::string>;
    // The cells in row order, then the column after an ascending and a descending sort.
    // Equal values written differently keep their order both ways.
    struct Case {
        int column;
        // Equal values written differently, "0.50 MB" and "0.5 MB", stay in their original order
        // in both directions. Empty cells come first ascending and last descending.
        Texts cells, ascending, descending;
    } cases[] = {
        {kLength,
         {"0:30", "0:05", "", "1:00:00", "59:59", "3:45", "10:00", "0:00"},
         {"", "0:00", "0:05", "0:30", "3:45", "10:00", "59:59", "1:00:00"},
         {"1:00:00", "59:59", "10:00", "3:45", "0:30", "0:05", "0:00", ""}},
        {kFileSize,
         {"8.60 MB", "0.12 MB", "", "0.05 MB", "12.00 MB", "0.50 MB", "0.5 MB"},
         {"", "0.05 MB", "0.12 MB", "0.50 MB", "0.5 MB", "8.60 MB", "12.00 MB"},
         {"12.00 MB", "8.60 MB", "0.50 MB", "0.5 MB", "0.12 MB", "0.05 MB", ""}},
        {kBitrate,
         {"320 kbit/s", "96 kbit/s", "1411 kbit/s", "0 kbit/s"},
         {"0 kbit/s", "96 kbit/s", "320 kbit/s", "1411 kbit/s"},
         {"1411 kbit/s", "320 kbit/s", "96 kbit/s", "0 kbit/s"}},
        {kSampleRate,
         {"44100 Hz", "8000 Hz", "192000 Hz", "48000 Hz"},
         {"8000 Hz", "44100 Hz", "48000 Hz", "192000 Hz"},
         {"192000 Hz", "48000 Hz", "44100 Hz", "8000 Hz"}},
        {kTrack, {"10", "2", "", "1"}, {"", "1", "2", "10"}, {"10", "2", "1", ""}},
    };
    for (const Case& c : cases) {
        list.Clear();
        std::vector<std::string> titles;
        for (size_t i = 0; i < c.cells.size(); ++i) titles.push_back("t" + std::to_string(i));
        AddTitles(titles);
        for (size_t i = 0; i < c.cells.size(); ++i)
            list.model().setCell(static_cast<int>(i), c.column, c.cells[i]);
        SortByColumn(list, c.column);
        EXPECT_EQ(Column(c.column), c.ascending) << "column " << c.column;
        SortByColumn(list, c.column);
        EXPECT_EQ(Column(c.column), c.descending) << "column " << c.column;
        ExpectInSync();
    }
}

TEST_F(EditingTest, ReverseTwiceRestoresTheOrderAndTheCurrentTrackFollows) {
    AddTitles({"a", "b", "c", "d", "e"});
    SetCurrent(1);
    {
        PlayerLockGuard lock(PlayerLock());
        // The queue holds paths, so reversing the rows should leave it unchanged.
        player.playQueue() = {"/m/d", "/m/a"};
    }
    Reverse(list);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    // Row 1 of 5 lands at 5 - 1 - 1 = 3.
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(CurrentPath(), "/m/b");
    ExpectInSync();
    Reverse(list);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Queue(), (playback::PlayQueue{"/m/d", "/m/a"}));
    ExpectInSync();
}

// The pool algorithm as written: draw, take the entry out, close the gap.
std::vector<int> NaivePermutation(int n, std::mt19937& generator) {
    std::vector<int> pool(static_cast<size_t>(n)), out;
    // The pool starts as 0 to n-1 in order.
    for (int i = 0; i < n; ++i) pool[static_cast<size_t>(i)] = i;
    while (!pool.empty()) {
        const uint32_t last = static_cast<uint32_t>(pool.size() - 1);
        // `m` becomes the smallest 2^k - 1 that is at least `last`. For a pool of 5, last = 4 and
        // m = 7, and draws 5 to 7 are thrown away. A pool of one still uses one draw, masked to 0.
        uint32_t m = 0;
        while (m < last) m = m * 2 + 1;
        uint32_t x;
        do {
            x = static_cast<uint32_t>(generator()) & m;
        } while (x > last);
        out.push_back(pool[x]);
        // Erasing shifts the later entries down, so the pool stays in its original relative order.
        pool.erase(pool.begin() + x);
    }
    return out;
}

TEST(RandomOrder, DrawsTheSamePermutationAsThePoolAlgorithm) {
    for (int n : {0, 1, 2, 3, 7, 8, 9, 64, 65, 1000, 4097}) {
        // Both generators start from the same seed for each size.
        std::mt19937 a(1234u + static_cast<uint32_t>(n)), b(1234u + static_cast<uint32_t>(n));
        const std::vector<int> fast = RandomPermutation(n, a);
        EXPECT_EQ(fast, NaivePermutation(n, b)) << n;
        // Both used the same number of draws.
        EXPECT_EQ(a(), b()) << n;
    }
}

TEST_F(EditingTest, RandomizeKeepsEveryRowOnceAndFollowsTheCurrentTrack) {
    std::vector<std::string> titles;
    for (int i = 0; i < 200; ++i) titles.push_back("t" + std::to_string(i));
    AddTitles(titles);
    SetCurrent(123);
    Select({5, 6}, 6);
    Randomize(list);
    std::vector<std::string> after = Titles();
    EXPECT_NE(after, titles);  // 1 in 200! of failing
    // After sorting, both lists must match, which proves every row is still there exactly once.
    std::sort(after.begin(), after.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(after, titles);
    EXPECT_EQ(CurrentPath(), "/m/t123");
    // The current index names the row that now holds "t123".
    EXPECT_EQ(list.model().cell(Current(), kTitle), "t123");
    // The selected rows stay selected wherever they went.
    std::vector<std::string> selected;
    for (int row : list.SelectedRows()) selected.emplace_back(list.model().cell(row, kTitle));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"t5", "t6"}));
    ExpectInSync();
}

TEST_F(EditingTest, LongAndEmptyCellsSortWithoutLosingBytes) {
    const std::string longA = std::string(2047, 'a');
    // The two strings differ only in their last byte. With case folded, 'a' sorts before 'B', so
    // longA comes first.
    const std::string longB = std::string(2046, 'a') + "B";
    Add({{longB, ""}, {"", ""}, {longA, ""}});
    SortByColumn(list, kTitle);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"", longA, longB}));
    // Every cell of this column is equal, so the check is only that the rows and the player stay
    // in step.
    SortByColumn(list, kLength);  // every length is "0:00"
    ExpectInSync();
}

// ---- selection ---------------------------------------------------------------------------

TEST_F(EditingTest, SelectionCommands) {
    AddTitles({"a", "b", "c", "d"});
    SetCurrent(2);
    Select({0, 1}, 1);
    InvertSelection(list);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{2, 3}));
    // Inverting leaves the focus on row 1 even though that row is no longer selected.
    EXPECT_EQ(list.FocusedRow(), 1);  // the focus stays where it was

    SelectCurrent(list);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{2});
    // Selecting the current row also moves the focus onto it.
    EXPECT_EQ(list.FocusedSelectedRow(), 2);

    SelectAll(list);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1, 2, 3}));
    SelectNone(list);
    EXPECT_TRUE(list.SelectedRows().empty());
    EXPECT_EQ(list.FocusedRow(), -1);
}

// ---- removal -----------------------------------------------------------------------------

TEST_F(EditingTest, DeletingTheCurrentRowKeepsItsNumberAndCropKeepsTheSelection) {
    AddTitles({"a", "b", "c", "d", "e"});
    // Row 2 holds "c", which is among the rows deleted next.
    SetCurrent(2);
    Select({0, 2});
    DeleteSelected(list);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "d", "e"}));
    EXPECT_TRUE(list.SelectedRows().empty());
    EXPECT_EQ(Current(), 2);  // keeps its number: now "e"
    ExpectInSync();

    SetCurrent(2);
    Select({2});
    DeleteSelected(list);  // the current row was the last: clamped to the new last row
    EXPECT_EQ(Current(), 1);
    ExpectInSync();

    // The list is b, d before this, and b, d, f, g, h after it.
    AddTitles({"f", "g", "h"});
    SetCurrent(3);  // "g"
    Select({1, 3, 4});
    Crop(list);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"d", "g", "h"}));
    // Crop keeps what was selected, now rows 0 to 2.
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(CurrentPath(), "/m/g");
    EXPECT_EQ(Current(), 1);
    ExpectInSync();
}

TEST_F(EditingTest, ScatteredRemovalsOfManyRowsKeepOrderSelectionAndCurrentTrack) {
    std::vector<std::string> titles;
    for (int i = 0; i < 300; ++i) titles.push_back("t" + std::to_string(i));
    AddTitles(titles);
    SetCurrent(150);
    std::vector<int> every3rd;
    for (int i = 0; i < 300; i += 3) every3rd.push_back(i);
    // Rows 0, 3 and so on up to 297 are selected, 100 rows in all.
    Select(every3rd);  // t150 among them
    Crop(list);
    ASSERT_EQ(list.model().count(), 100);
    for (int r = 0; r < 100; ++r) EXPECT_EQ(list.model().cell(r, kTitle), titles[3 * r]);
    EXPECT_EQ(list.SelectedRows().size(), 100u);
    EXPECT_EQ(CurrentPath(), "/m/t150");
    // Row 150 is 3 * 50, so it becomes row 50 after the crop.
    EXPECT_EQ(Current(), 50);
    ExpectInSync();
}

TEST_F(EditingTest, RemoveMissingFilesKeepsOnlyReadableRegularFiles) {
    namespace fs = std::filesystem;
    quorvel::fixtures::TempDir dir;
    const std::string kept = dir.file("kept.flac"), deleted = dir.file("deleted.flac"),
                      locked = dir.file("locked.flac"), pipe = dir.file("pipe.flac"),
                      folder = dir.file("folder.flac");
    std::ofstream(kept) << "x";
    std::ofstream(deleted) << "x";
    std::ofstream(locked) << "x";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::chmod(locked.c_str(), 0);
    // A process that may read everything reads the locked file too.
    const bool lockedReadable = ::access(locked.c_str(), R_OK) == 0;
    Add({{"kept", "", 0, 0, kept},
         {"deleted", "", 0, 0, deleted},
         {"locked", "", 0, 0, locked},
         {"pipe", "", 0, 0, pipe},
         {"folder", "", 0, 0, folder},
         {"kept again", "", 0, 0, kept}});
    // The deleted file is removed only after its row was added, so the row points to a path that
    // no longer exists.
    fs::remove(deleted);
    // The current row is "kept again", which survives the removal.
    SetCurrent(5);
    RemoveMissingFiles(list);  // the pipe has no writer: this must not wait
    std::vector<std::string> expected{"kept"};
    if (lockedReadable) expected.push_back("locked");
    expected.push_back("kept again");
    // A directory, a pipe and a missing path are all removed. The kept file stays twice, because
    // this removal does not merge duplicates.
    EXPECT_EQ(Titles(), expected);
    EXPECT_EQ(list.model().cell(Current(), kTitle), "kept again");
    ExpectInSync();
    ::chmod(locked.c_str(), 0600);
}

// Removal of duplicates as first described: each row against every row below it.
std::vector<std::string> NaiveWithoutDuplicates(std::vector<std::string> paths) {
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = paths.size() - 1; j > i; --j)
            if (paths[j] == paths[i]) paths.erase(paths.begin() + static_cast<long>(j));
    return paths;
}

TEST_F(EditingTest, RemoveDuplicatesKeepsTheFirstOfEachPathInOrder) {
    // A fixed seed makes the 400 paths, drawn from 60 values, the same on every run.
    std::mt19937 random(7);
    std::vector<Track> tracks;
    std::vector<std::string> paths;
    for (int i = 0; i < 400; ++i) {
        const std::string path = "/m/p" + std::to_string(random() % 60);
        tracks.push_back({"r" + std::to_string(i), "", 0, 0, path});
        paths.push_back(path);
    }
    // Paths differ by case only: both stay.
    tracks.push_back({"upper", "", 0, 0, "/M/P1"});
    paths.push_back("/M/P1");
    Add(tracks);
    RemoveDuplicateEntries(list);
    EXPECT_EQ(Column(kPath), NaiveWithoutDuplicates(paths));
    // "r0" is always the first row holding its path, so it is kept.
    EXPECT_EQ(Titles().front(), "r0");
    EXPECT_EQ(Titles().back(), "upper");
    ExpectInSync();
}

// ---- queue -------------------------------------------------------------------------------

TEST_F(EditingTest, QueueTakesTheFirst505SelectedRowsAndDropsTheLastQueued) {
    std::vector<std::string> titles;
    for (int i = 0; i < 600; ++i) titles.push_back("q" + std::to_string(i));
    AddTitles(titles);
    // All 600 rows are selected, more than the queue accepts.
    SelectAll(list);
    AddToQueue(list);
    playback::PlayQueue queue = Queue();
    // Only the first 505 selected rows in row order are queued.
    ASSERT_EQ(queue.size(), 505u);
    EXPECT_EQ(queue.front(), "/m/q0");
    EXPECT_EQ(queue.back(), "/m/q504");
    Select({3});
    RemoveFromQueue(list);  // the most recent, whatever is selected
    EXPECT_EQ(Queue().back(), "/m/q503");
    AddToQueue(list);
    // Row 3 is queued again even though "/m/q3" is already in the queue, and it goes to the back.
    EXPECT_EQ(Queue().back(), "/m/q3");
    EXPECT_EQ(list.model().count(), 600);  // rows unchanged
    ClearQueue(list);
    EXPECT_TRUE(Queue().empty());
    RemoveFromQueue(list);  // on an empty queue: nothing
    EXPECT_TRUE(Queue().empty());
}

// ---- moving ------------------------------------------------------------------------------

TEST_F(EditingTest, MoveUpAndDownGatherTheSelection) {
    AddTitles({"a", "b", "c", "d", "e", "f"});
    Select({0, 3});
    // With row 0 selected nothing moves, not even the other selected row 3.
    MoveUp(list);  // row 0 is selected: nothing moves
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

    Select({2, 4});
    MoveUp(list);
    // The selected rows "c" and "e" are gathered into one block, which begins one row above the
    // first of them.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "c", "e", "b", "d", "f"}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1, 2}));
    ExpectInSync();

    MoveDown(list);
    // The block moves down one row, and "b" takes its old first place.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c", "e", "d", "f"}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{2, 3}));

    Select({1, 5});
    MoveDown(list);  // the last row is selected: gathered at the end
    // "b" and "f" end up together at the end, in their original order.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "c", "e", "d", "b", "f"}));
    ExpectInSync();
}

TEST_F(EditingTest, MoveAfterCurrentPutsTheSelectionBehindTheCurrentRow) {
    AddTitles({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    SetCurrent(5);
    Select({2, 8}, 8);
    // "2" and "8" go directly behind "5", in their original order.
    MoveAfterCurrent(list);
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"0", "1", "3", "4", "5", "2", "8", "6", "7", "9"}));
    // "2" left a place above "5", so the current index drops from 5 to 4 while the path stays the
    // same.
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(CurrentPath(), "/m/5");
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{5, 6}));
    EXPECT_EQ(list.FocusedRow(), 6);  // the focused row "8" keeps the focus
    ExpectInSync();

    // With the current row selected nothing happens.
    Select({1, 4});
    MoveAfterCurrent(list);
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"0", "1", "3", "4", "5", "2", "8", "6", "7", "9"}));

    // The last row current, the first selected.
    SetCurrent(9);
    Select({0});
    MoveAfterCurrent(list);
    EXPECT_EQ(Titles().back(), "0");
    // Moving "0" from above the last row lowers the current index from 9 to 8.
    EXPECT_EQ(Current(), 8);
    ExpectInSync();
}

// ---- odd input ---------------------------------------------------------------------------

TEST_F(EditingTest, EveryOperationCopesWithEmptySingleAndFullySelectedPlaylists) {
    // The operations run one after another on the same list without resetting it, so each starts
    // from what the previous left.
    const std::vector<std::pair<const char*, std::function<void(Playlist&)>>> operations{
        {"sort title", [](Playlist& l) { SortByColumn(l, kTitle); }},
        {"sort length", [](Playlist& l) { SortByColumn(l, kLength); }},
        {"reverse", Reverse},
        {"randomize", Randomize},
        {"select all", SelectAll},
        {"select none", SelectNone},
        {"invert", InvertSelection},
        {"select current", SelectCurrent},
        {"queue", AddToQueue},
        {"unqueue", RemoveFromQueue},
        {"move up", MoveUp},
        {"move down", MoveDown},
        {"move after current", MoveAfterCurrent},
        {"duplicates", RemoveDuplicateEntries},
        {"missing", RemoveMissingFiles},
        {"crop", Crop},
        {"delete", DeleteSelected},
    };
    // Each size is run twice: once as it stands, and once with every row selected before each
    // operation.
    for (int rows : {0, 1, 3}) {
        for (bool all : {false, true}) {
            list.Clear();
            std::vector<std::string> titles;
            for (int i = 0; i < rows; ++i) titles.push_back("x" + std::to_string(i));
            AddTitles(titles);
            for (const auto& [name, operation] : operations) {
                if (all) SelectAll(list);
                operation(list);
                // The trace is set after the operation runs, so it labels only the sync check.
                SCOPED_TRACE(std::string(name) + " rows " + std::to_string(rows));
                ExpectInSync();
            }
        }
    }
}

}  // namespace
}  // namespace playlist
