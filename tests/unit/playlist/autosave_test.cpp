// The autosaved playlist read at start and written at the end: a file that did not all reach
// the playlist is kept aside whole before the first write.
#include "playlist/autosave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "playback/player.h"
#include "playlist/playlist.h"
#include "playlist/read_ahead.h"
#include "text_files.h"

namespace playlist {
namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;

constexpr int kTitle = 2;

// Members are built in declaration order, so tagger and player exist before list is bound to them
// in the constructor; listing list first would hand it unbuilt objects.
class AutosaveTest : public ::testing::Test {
  protected:
    AutosaveTest() : list(player, PlaylistOptions{std::ref(tagger)}) {}

    // The file the program writes for /known/0 .. /known/19.
    std::string TwentyRows() {
        // Each case starts from text the program itself wrote, and the list is cleared afterwards
        // so the caller begins empty.
        for (int i = 0; i < 20; ++i) list.AddFile("/known/" + std::to_string(i));
        const std::string path = dir.file("written.qpl");
        EXPECT_TRUE(list.WriteFile(path));
        list.Clear();
        return ReadText(path);
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (int r = 0; r < list.model().count(); ++r)
            titles.emplace_back(list.model().cell(r, kTitle));
        return titles;
    }

    testing::FakeTagger tagger;
    playback::Player player;
    Playlist list;
    quorvel::fixtures::TempDir dir;
};

// The search resumes after the inserted text, so a replacement that contains from is not scanned
// again: replacing "\r\n" with "\n" in "a\r\nb" puts the new newline at index 1 and resumes at
// index 2.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(AutosaveTest, AFileReadOnlyInPartIsKeptAsideWholeBeforeTheFirstWrite) {
    const std::string whole = TwentyRows();
    // Both anchors point into item 19, so the cut cases damage only the last item and the first 19
    // stay readable.
    const size_t lastItem = whole.rfind("<PLAYLIST_ITEM 19");
    const size_t lastTitle = whole.rfind("TITLE ");
    ASSERT_NE(lastItem, std::string::npos);
    struct Case {
        const char* name;
        std::string text;
        // rows is how many rows Load yields; keptAside says whether the original must be copied
        // beside the file.
        int rows;  // rows read
        bool keptAside;
    } cases[] = {
        {"CR LF", whole, 20, false},
        {"CR only", Replace(whole, "\r\n", "\r"), 20, false},
        {"LF only", Replace(whole, "\r\n", "\n"), 20, false},
        {"cut after the last item line", whole.substr(0, whole.find('\n', lastItem) + 1), 19, true},
        {"cut inside the last TYPE line", whole.substr(0, whole.find("TYPE", lastItem) + 2), 19,
         true},
        {"CR only, cut inside the last TYPE line",
         Replace(whole.substr(0, whole.find("TYPE", lastItem) + 2), "\r\n", "\r"), 19, true},
        {"a TYPE value without its closing quote",
         Replace(whole, "TYPE FLAC\r\n    INDEX 7\r\n", "TYPE \"FLAC\r\n    INDEX 7\r\n"), 19,
         true},
        {"a title without its closing quote",
         whole.substr(0, lastTitle) + "TITLE \"/known/19" +
             whole.substr(whole.find('\r', lastTitle)),
         20, true},
        {"an old header after ten items",
         Replace(whole, "  <PLAYLIST_ITEM 10\r\n",
                 "<QUORVEL_PLAYLIST 0.2\r\n  <PLAYLIST_ITEM 10\r\n"),
         10, true},
    };
    const std::string path = dir.file("quorvel.qpl");
    const std::string aside = path + ".unreadable";
    // Read by the view itself, and read ahead while the program starts.
    for (bool readAhead : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (readAhead ? ", read ahead" : ""));
        WriteText(path, c.text);
        list.Clear();
        // Started before the Autosave exists, so Load takes the reading done ahead instead of
        // reading the file itself.
        if (readAhead) StartReadAhead(path);
        Autosave autosave(path);
        // Load reports success even when only part of the file reached the list.
        EXPECT_TRUE(autosave.Load(list));
        EXPECT_EQ(list.model().count(), c.rows);
        // Not keyed on rows: the unclosed-title case reads 20 rows, yet row 19 is not checked.
        if (!c.keptAside) {
            EXPECT_EQ(list.model().cell(19, kTitle), "/known/19");
        }
        // The added row makes Save write text that differs from c.text, so the kept-aside copy can
        // only be the original.
        list.AddFile("/known/new");
        EXPECT_TRUE(autosave.Save(list));

        EXPECT_EQ(std::filesystem::exists(aside), c.keptAside);
        if (c.keptAside) {
            // Equal byte for byte, including the cut and the line ends of each case.
            EXPECT_TRUE(ReadText(aside) == c.text) << "the file kept aside differs";
        }
        // Removed so the next case's existence check cannot see this case's copy.
        std::filesystem::remove(aside);
        list.Clear();
        // Reading the saved file gives the rows read plus the added one, so a damaged input is not
        // carried into the new write.
        EXPECT_TRUE(list.ReadFile(path));
        EXPECT_EQ(list.model().count(), c.rows + 1);
    }
}

TEST_F(AutosaveTest, RowsReadAheadAreTakenOnceAndOnlyForTheirOwnFile) {
    const std::string path = dir.file("quorvel.qpl");
    WriteText(path, TwentyRows());
    list.ReadFile(path);
    const std::vector<std::string> read = Titles();
    ASSERT_EQ(read.size(), 20u);
    list.Clear();

    StartReadAhead(path);
    Autosave other(dir.file("other.qpl"));
    // A Load for another path must neither use nor consume the reading made for path.
    EXPECT_FALSE(other.Load(list));  // no file there: the reading is not its
    EXPECT_EQ(list.model().count(), 0);
    Autosave autosave(path);
    EXPECT_TRUE(autosave.Load(list));
    EXPECT_EQ(Titles(), read);
    // After one Load has taken it, nothing is left to take for the same path.
    EXPECT_FALSE(TakeReadAhead(path).has_value());  // handed over once

    // No file, no reading: the view reads (and finds nothing) as always.
    const std::string missing = dir.file("missing.qpl");
    // With no file, the read ahead yields nothing to take.
    StartReadAhead(missing);
    EXPECT_FALSE(TakeReadAhead(missing).has_value());
}

}  // namespace
}  // namespace playlist
