// The real program on a real (virtual) X display, driven with the keyboard as a user drives
// it: the EDIT menu sorts the playlist by title and reverses it, the FILE menu saves it
// through the save dialog, and the saved file is read back; the find window picks rows that
// are copied, pasted and cut, and the autosave shows the result. Needs Xvfb and xdotool; the
// test is skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "display_end_to_end_test.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;

class PlaylistEditEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
    }

    // Finds a row by its title in the find window (EDIT, "&Find..."), keeping only that row
    // selected and focused (Control+Enter).
    void FindAndKeep(QProcess* process, const QString& title) {
        ASSERT_TRUE(Press(process, "alt+e", 2));
        ASSERT_TRUE(Press(process, "f", 2));  // the find window replaces the menu
        Xdotool({"type", "--delay", "20", title});
        ASSERT_TRUE(Press(process, "ctrl+Return", 1));
    }
};

std::string Row(int index, const std::string& title, const std::string& path) {
    return "  <PLAYLIST_ITEM " + std::to_string(index) + "\r\n    TYPE FLAC\r\n    INDEX " +
           std::to_string(index + 1) + "\r\n    TITLE \"" + title + "\"\r\n    FILEPATH \"" + path +
           "\"\r\n  >\r\n";
}

// The "FILEPATH" values of a playlist file, in order.
std::vector<std::string> SavedPaths(const std::string& text) {
    std::vector<std::string> paths;
    static const std::regex line("    FILEPATH \"?([^\"\r]*)\"?\r\n");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it)
        paths.push_back((*it)[1]);
    return paths;
}

TEST_F(PlaylistEditEndToEnd, MenusSortReverseAndSaveThePlaylist) {
    WriteText((portable_ / "quorvel.qpl").string(),
              "<QUORVEL_PLAYLIST 0.3\r\n" + Row(0, "Charlie", "/music/c.flac") +
                  Row(1, "alpha", "/music/a.flac") + Row(2, "Delta", "/music/d.flac") +
                  Row(3, "bravo", "/music/b.flac") + ">\r\n");
    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";

    // EDIT, "&Sort...", then "Title": the fourth item of the sort menu after its caption.
    ASSERT_TRUE(Press(player, "alt+e", 2));
    ASSERT_TRUE(Press(player, "s", 2));  // the sort menu replaces the EDIT menu
    for (int i = 0; i < 3; ++i) Xdotool({"key", "Down"});
    ASSERT_TRUE(Press(player, "Return", 1));
    // EDIT, "Re&verse playlist".
    ASSERT_TRUE(Press(player, "alt+e", 2));
    ASSERT_TRUE(Press(player, "v", 1));
    // FILE, "&Save playlist...": the save dialog; a name without an extension gets ".qpl".
    ASSERT_TRUE(Press(player, "alt+f", 2));
    ASSERT_TRUE(Press(player, "s", 2));
    // The dialog opens in the program's current folder, the test's own: a bare name keeps
    // the file name completion from listing the whole of /tmp.
    Xdotool({"type", "--delay", "10", "saved"});
    // The file name's completion popup, shown late on a busy machine, may take a Return of
    // its own before the dialog takes the next.
    bool closed = false;
    for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
        Xdotool({"key", "Return"});
        for (int waited = 0; waited < 5000 && !closed; waited += 50) {
            closed = VisibleWindows(player).size() == 1;
            if (!closed) QThread::msleep(50);
        }
    }
    ASSERT_TRUE(closed) << "the save dialog stayed open";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "saved.qpl"); }));

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    const std::string text = ReadText((root_ / "saved.qpl").string());
    EXPECT_EQ(text.rfind("<QUORVEL_PLAYLIST 0.3\r\n", 0), 0u) << text;
    // Titles ascending ignoring case, then reversed.
    const std::vector<std::string> order{"/music/d.flac", "/music/c.flac", "/music/b.flac",
                                         "/music/a.flac"};
    EXPECT_EQ(SavedPaths(text), order) << text;
    EXPECT_NE(text.find("    INDEX 1\r\n    TITLE Delta\r\n"), std::string::npos) << text;
    // The autosave at exit holds the same order.
    EXPECT_EQ(SavedPaths(ReadText((portable_ / "quorvel.qpl").string())), order);
}

TEST_F(PlaylistEditEndToEnd, FindCopyCutAndPasteRowsKeepTheirCellsInTheAutosave) {
    const std::string artist = "    ARTIST \"Björk & 坂本龍一\"\r\n";
    std::string bravo = Row(1, "Bravo", "/music/b.flac");
    bravo.insert(bravo.find("    FILEPATH"), artist);
    WriteText((portable_ / "quorvel.qpl").string(),
              "<QUORVEL_PLAYLIST 0.3\r\n" + Row(0, "Alpha", "/music/a.flac") + bravo +
                  Row(2, "Charlie", "/music/c.flac") + Row(3, "Delta", "/music/d.flac") + ">\r\n");
    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";

    ASSERT_NO_FATAL_FAILURE(FindAndKeep(player, "bravo"));
    // EDIT, "&Copy": its letter is also that of "&Crop selected", so it is highlighted,
    // then chosen.
    ASSERT_TRUE(Press(player, "alt+e", 2));
    Xdotool({"key", "c"});
    ASSERT_TRUE(Press(player, "Return", 1));

    ASSERT_NO_FATAL_FAILURE(FindAndKeep(player, "delta"));
    // Paste is enabled by the menu refresh, twice a second.
    QThread::msleep(1200);
    ASSERT_TRUE(Press(player, "alt+e", 2));
    ASSERT_TRUE(Press(player, "p", 1));  // Alpha Bravo Charlie [Bravo] Delta
    ASSERT_TRUE(Press(player, "alt+e", 2));
    ASSERT_TRUE(Press(player, "p", 1));  // above the pasted row, which has the focus
    ASSERT_NO_FATAL_FAILURE(FindAndKeep(player, "alpha"));
    ASSERT_TRUE(Press(player, "alt+e", 2));
    ASSERT_TRUE(Press(player, "t", 1));  // Cut

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    const std::string text = ReadText((portable_ / "quorvel.qpl").string());
    EXPECT_EQ(SavedPaths(text),
              (std::vector<std::string>{"/music/b.flac", "/music/c.flac", "/music/b.flac",
                                        "/music/b.flac", "/music/d.flac"}))
        << text;
    // Every copy of Bravo kept its cells, and the rows are numbered afresh.
    size_t copies = 0;
    for (size_t at = text.find(artist); at != std::string::npos; at = text.find(artist, at + 1))
        ++copies;
    EXPECT_EQ(copies, 3u) << text;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(text.find("<PLAYLIST_ITEM " + std::to_string(i) +
                            "\r\n    TYPE FLAC\r\n    INDEX " + std::to_string(i + 1) + "\r\n"),
                  std::string::npos)
            << i << text;
}

}  // namespace
