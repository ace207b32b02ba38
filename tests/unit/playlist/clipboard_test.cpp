// Cut, copy and paste through the playlist's API: the pasted rows keep every cell, land
// above the focused row selected, and leave the PathList, the numbering, the current track
// and the queue in step with the rows.
#include "playlist/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "fake_tags.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/editing.h"
#include "playlist/playlist.h"
#include "playlist/playlist_reader.h"
#include "rows_in_step.h"

namespace {

// While not 0, every allocation of at least this many bytes fails, as when memory runs out.
std::atomic<size_t> g_failFrom{0};

}  // namespace

// AddressSanitizer brings its own operator new and delete, which some calls inside Qt reach
// around a replacement; there the failing allocation is not simulated and its test is skipped.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_SIMULATED_OUT_OF_MEMORY 0
#else
#define QUORVEL_SIMULATED_OUT_OF_MEMORY 1

void* operator new(size_t size) {
    const size_t failFrom = g_failFrom.load(std::memory_order_relaxed);
    if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
#endif

namespace playlist {
namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using testing::FakeTagger;
using testing::FakeTagValues;

constexpr int kTitle = 2, kArtist = 3, kComment = 17, kPath = 16;

class ClipboardTest : public ::testing::Test {
  protected:
    ClipboardTest() : list(player, PlaylistOptions{std::ref(tagger)}) {}

    // One row per title; the file is "/m/<title>".
    void AddTitles(const std::vector<std::string>& titles) {
        for (const std::string& title : titles) {
            FakeTagValues v;
            v.title = title;
            v.filePath = "/m/" + title;
            Add(v);
        }
    }
    void Add(const FakeTagValues& values) {
        const std::string key = "/add/" + std::to_string(added_++);
        tagger.files[key] = values;
        list.AddFile(key);
        list.SyncPaths();
        list.Renumber();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> texts;
        for (int r = 0; r < list.model().count(); ++r)
            texts.emplace_back(list.model().cell(r, kTitle));
        return texts;
    }
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> cells;
        for (int c = 0; c < kColumnCount; ++c) cells.emplace_back(list.model().cell(row, c));
        return cells;
    }
    int Current() {
        PlayerLockGuard lock(PlayerLock());
        return player.currentIndex();
    }
    void SetCurrent(int row) {
        PlayerLockGuard lock(PlayerLock());
        player.SetCurrentTrack(row);
    }
    const playback::TrackClipboard* Clipboard() {
        PlayerLockGuard lock(PlayerLock());
        return player.trackClipboard();
    }
    void Select(const std::vector<int>& rows, int focus) { list.SelectOnly(rows, focus); }
    void ExpectInStep() { testing::ExpectRowsInStep(list.model(), player); }

    FakeTagger tagger;
    playback::Player player;
    Playlist list;
    int added_ = 0;
};

TEST_F(ClipboardTest, PasteInsertsTheCopiedRowsAboveTheFocusedRowSelectedWithTheFocusOnTheLast) {
    AddTitles({"a", "b", "c", "d", "e"});
    Select({1, 3, 4}, 3);
    const std::string copied = CopyTracks(list);
    ASSERT_NE(Clipboard(), nullptr);
    EXPECT_EQ(copied, "| Copied " + std::to_string(Clipboard()->size()) + " bytes");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));  // copy keeps

    Select({0}, 0);
    const std::string status = PasteTracks(list);
    EXPECT_EQ(status, "| Pasted " + std::to_string(Clipboard()->size()) + " bytes");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "d", "e", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.FocusedRow(), 2);
    ExpectInStep();

    // The clipboard is not used up: a second paste goes above the focused pasted row.
    PasteTracks(list);
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"b", "d", "b", "d", "e", "e", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(list.FocusedRow(), 4);
    ExpectInStep();
}

TEST_F(ClipboardTest, PastedRowsKeepEveryCellWhateverItHolds) {
    FakeTagValues v;
    v.title = "Quotes \"double\" 'single' `back`";  // all three: backquotes become apostrophes
    v.artist = "#not a comment ; Björk, Sigur Rós, 坂本龍一";
    v.album = "";
    v.comment = "'single only'";
    v.genre = "line\nbreak";  // a cell never breaks its line
    v.sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    v.filePath = "/m/" + std::string(3000, 'p') + "/x.flac";  // a path longer than other cells
    v.length = 125;
    v.bitrate = 320;
    Add(v);
    AddTitles({"plain"});
    const std::vector<std::string> original = Row(0);

    Select({0}, 0);
    CopyTracks(list);
    Select({1}, 1);
    PasteTracks(list);
    ASSERT_EQ(list.model().count(), 3);
    std::vector<std::string> expected = original;
    expected[kTitle] = "Quotes \"double\" 'single' 'back'";
    expected[6] = "line break";
    expected[1] = "2";
    EXPECT_EQ(Row(1), expected);
    EXPECT_EQ(list.model().cell(1, kArtist), original[kArtist]);
    EXPECT_EQ(list.model().cell(1, kComment), "'single only'");
    ExpectInStep();
}

TEST_F(ClipboardTest, TheByteCountIsTheTextWithOneNulPerLine) {
    AddTitles({"a", "b"});
    Select({0, 1}, 0);
    CopyTracks(list);
    const std::string& text = *Clipboard();
    // Header, two blocks of an item line, 18 key lines and an end line, the final end line.
    const size_t lines = 1 + 2 * (1 + kColumnCount + 1) + 1;
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\0')), lines);
    EXPECT_EQ(text.back(), '\0');
    using namespace std::string_literals;
    EXPECT_EQ(text.rfind("<QUORVEL_PLAYLIST 0.3\0<PLAYLIST_ITEM 0\0TYPE FLAC\0INDEX 1\0"s, 0), 0u);
    EXPECT_NE(text.find("\0<PLAYLIST_ITEM 1\0TYPE FLAC\0INDEX 2\0"s), std::string::npos);
}

TEST_F(ClipboardTest, ACopyReusesTheTextsMemoryButASmallOneGivesALargeBufferBack) {
    AddTitles({"a", "b", "c"});
    Select({0, 1, 2}, 0);
    CopyTracks(list);
    const size_t large = Clipboard()->capacity();
    Select({1}, 1);
    CopyTracks(list);
    EXPECT_EQ(Clipboard()->capacity(), large);  // about a third of it: the memory serves again
    {
        PlayerLockGuard lock(PlayerLock());
        player.SetTrackClipboard(
            std::make_unique<playback::TrackClipboard>(std::string(1 << 20, 'x')));
    }
    CopyTracks(list);
    EXPECT_LT(Clipboard()->capacity(), size_t{64} << 10);
    EXPECT_EQ(ReadClipboardRows(*Clipboard()).size(), 1u);
}

TEST_F(ClipboardTest, ACopyOrCutThatCannotHaveItsMemoryKeepsTheClipboardAndTheRows) {
    if (!QUORVEL_SIMULATED_OUT_OF_MEMORY)
        GTEST_SKIP() << "allocation failures are not simulated under AddressSanitizer";
    // About 2 KB of text per row: a copy of 40 rows needs one block of 80 KB.
    for (int i = 0; i < 40; ++i) {
        FakeTagValues v;
        v.title = "t" + std::to_string(i);
        v.filePath = "/m/" + v.title;
        v.comment = std::string(2000, 'c');
        Add(v);
    }
    const auto copyFailing = [&](auto operation) {
        struct Failing {
            Failing() { g_failFrom = 64 << 10; }
            ~Failing() { g_failFrom = 0; }
        } failing;
        return operation(list);
    };
    list.SelectRows(0, 39, 0);
    EXPECT_EQ(copyFailing(CopyTracks), "");
    EXPECT_EQ(Clipboard(), nullptr);  // none before, none after: nothing to paste

    Select({3}, 3);
    CopyTracks(list);
    ASSERT_NE(Clipboard(), nullptr);
    const std::string before = *Clipboard();
    list.SelectRows(0, 39, 0);
    EXPECT_EQ(copyFailing(CopyTracks), "");
    ASSERT_NE(Clipboard(), nullptr);
    EXPECT_EQ(*Clipboard(), before);
    EXPECT_EQ(copyFailing(CutTracks), "");
    EXPECT_EQ(list.model().count(), 40);
    EXPECT_EQ(*Clipboard(), before);
    ExpectInStep();

    // With the memory there, the same cut goes through.
    EXPECT_NE(CutTracks(list), "");
    EXPECT_EQ(list.model().count(), 0);
    EXPECT_EQ(ReadClipboardRows(*Clipboard()).size(), 40u);
}

TEST_F(ClipboardTest, CutRemovesTheRowsAndPastingThemBackRestoresThem) {
    AddTitles({"a", "b", "c", "d"});
    {
        PlayerLockGuard lock(PlayerLock());
        player.playQueue() = {"/m/d", "/m/b"};
    }
    Select({1, 2}, 2);
    const std::string status = CutTracks(list);
    EXPECT_EQ(status, "| Cut " + std::to_string(Clipboard()->size()) + " bytes");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "d"}));
    ExpectInStep();

    Select({1}, 1);
    PasteTracks(list);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c", "d"}));
    ExpectInStep();
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(player.playQueue(), (playback::PlayQueue{"/m/d", "/m/b"}));
}

TEST_F(ClipboardTest, NothingSelectedOrNothingToPasteChangesNothing) {
    AddTitles({"a", "b", "c"});
    // No clipboard yet: paste does nothing, even with a focused selected row.
    Select({0}, 0);
    EXPECT_EQ(PasteTracks(list), "");
    EXPECT_EQ(list.model().count(), 3);

    Select({2}, 2);
    CopyTracks(list);
    const std::string copied = *Clipboard();
    list.SelectNone();
    EXPECT_EQ(CopyTracks(list), "");
    EXPECT_EQ(CutTracks(list), "");
    EXPECT_EQ(*Clipboard(), copied);  // the earlier copy stays
    EXPECT_EQ(list.model().count(), 3);

    // A focused row that is not selected is no place to paste.
    Select({}, 1);
    EXPECT_EQ(PasteTracks(list), "");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "c"}));

    // Nor is an empty playlist, which has no focused row.
    list.Clear();
    EXPECT_EQ(PasteTracks(list), "");
    EXPECT_EQ(list.model().count(), 0);
    ExpectInStep();
}

TEST_F(ClipboardTest, APastedCopyOfTheCurrentTrackAboveItBecomesCurrent) {
    AddTitles({"a", "b", "c", "d"});
    SetCurrent(2);  // c
    Select({2}, 2);
    CopyTracks(list);
    Select({0}, 0);
    PasteTracks(list);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "a", "b", "c", "d"}));
    EXPECT_EQ(Current(), 0);  // the same file as before
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(player.currentPath(), "/m/c");
}

TEST_F(ClipboardTest, APastedRowWithTheCurrentRowsOldNumberButAnotherFileLeavesTheCurrentTrack) {
    AddTitles({"a", "b", "c", "d"});
    Select({1}, 1);
    CopyTracks(list);  // b, copied as number 2
    Select({0}, 0);
    DeleteSelected(list);  // a gone: c is now row 1, number 2
    SetCurrent(1);
    Select({1}, 1);
    PasteTracks(list);  // b above c
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "b", "c", "d"}));
    EXPECT_EQ(Current(), 2);
    ExpectInStep();
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(player.currentPath(), "/m/c");
}

// Megabytes of copied rows are read in two halves at once: the result must be what one
// reader in order gives, wherever the halves meet and wherever an old header stops reading.
TEST_F(ClipboardTest, ALargePasteReadsAsOneReaderInOrderWould) {
    for (const double oldHeaderAt : {2.0, 0.25, 0.75}) {  // 2: none
        SCOPED_TRACE(oldHeaderAt);
        list.Clear();
        AddTitles({"first"});
        constexpr int kItems = 3000;  // about 1.5 MB of text
        std::string text;
        const auto line = [&](const std::string& content) { text += content + '\0'; };
        line("<QUORVEL_PLAYLIST 0.3");
        for (int i = 0; i < kItems; ++i) {
            if (i == static_cast<int>(oldHeaderAt * kItems)) line("<QUORVEL_PLAYLIST 0,2");
            const std::string n = std::to_string(i);
            // Two rows in one block, a quoted title with the other quotes in it, a long cell.
            line("<PLAYLIST_ITEM " + n);
            line("TYPE FLAC");
            line("INDEX " + n);
            line("TITLE `t" + n + " \"'`");
            line("TYPE MP3");
            line("COMMENT \"" + std::string(400, 'c') + "\"");
            line("FILEPATH /m/" + n + ".mp3");
            line(">");
        }
        line(">");
        const std::vector<CellViews> inOrder = ReadClipboardRows(text);
        {
            PlayerLockGuard lock(PlayerLock());
            player.SetTrackClipboard(std::make_unique<playback::TrackClipboard>(text));
        }
        Select({0}, 0);
        PasteTracks(list);
        ASSERT_EQ(list.model().count(), static_cast<int>(inOrder.size()) + 1);
        for (size_t r = 0; r < inOrder.size(); ++r) {
            for (int c = 0; c < kColumnCount; ++c) {
                if (c == 1) continue;  // renumbered
                ASSERT_EQ(list.model().cell(static_cast<int>(r), c), inOrder[r][c]) << r;
            }
        }
        ExpectInStep();
        const size_t expected =
            oldHeaderAt < 1 ? static_cast<size_t>(oldHeaderAt * kItems) * 2 : 2 * kItems;
        EXPECT_EQ(inOrder.size(), expected);
    }
}

TEST(ClipboardText, ReadingStopsAtAnOldHeaderAndSkipsKeysOutsideItems) {
    using namespace std::string_literals;
    const std::string text =
        "TITLE stray\0<PLAYLIST_ITEM 4\0TYPE MP3\0INDEX 5\0TITLE one\0>\0"
        "<QUORVEL_PLAYLIST 0,2\0<PLAYLIST_ITEM 0\0TYPE FLAC\0TITLE two\0>\0"s;
    const std::vector<CellViews> rows = ReadClipboardRows(text);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "MP3");
    EXPECT_EQ(rows[0][1], "5");
    EXPECT_EQ(rows[0][kTitle], "one");
    EXPECT_TRUE(ReadClipboardRows("").empty());
    EXPECT_TRUE(ReadClipboardRows("<PLAYLIST_ITEM 0\0INDEX 1\0TITLE \"unclosed\0"s).empty());
}

}  // namespace
}  // namespace playlist
