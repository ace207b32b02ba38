// Undo through the real program: "Play folder" replaces a list of 1,000 rows with a folder's
// two tracks, Ctrl+Z brings the 1,000 rows back and Ctrl+Shift+Z the two tracks again, as
// the autosaved playlist shows a few seconds after each. Needs Xvfb and xdotool; skipped
// without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "display_end_to_end_test.h"
#include "tagged_tracks.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;
using quorvel::test_support::ReadText;
using quorvel::test_support::TrackTags;
using quorvel::test_support::WriteTaggedTrack;
using quorvel::test_support::WriteText;

// Runs the program on the test's display with the Null audio system, so playing needs no sound
// device.
class UndoEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        // Returns before installing anything when the base setup failed or the display tools are
        // missing.
        if (HasFatalFailure() || IsSkipped()) return;
        InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
    }

    // The "FILEPATH" values of the autosaved playlist, in order.
    std::vector<std::string> SavedPaths() {
        const std::string text = ReadText((portable_ / "quorvel.qpl").string());
        std::vector<std::string> paths;
        // Takes lines indented by four spaces and ending in CR LF, with the path quoted or bare.
        // The capture stops at a quote or a CR.
        static const std::regex line("    FILEPATH \"?([^\"\r]*)\"?\r\n");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
             it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        return paths;
    }
    // Rereads the autosave on every poll. The result is false if it never equals `expected` before
    // `WaitFor` gives up.
    bool WaitForSaved(const std::vector<std::string>& expected) {
        return WaitFor([&] { return SavedPaths() == expected; });
    }
};

TEST_F(UndoEndToEnd, PlayFolderThenCtrlZBringsTheOldRowsBackInTheAutosave) {
    std::vector<std::string> old;
    // Writes 1,000 hand-made rows, ten per album folder: row 37 becomes "/library/album 3/37.flac"
    // with INDEX 38.
    std::string text = "<QUORVEL_PLAYLIST 0.3\r\n";
    for (int i = 0; i < 1000; ++i) {
        old.push_back("/library/album " + std::to_string(i / 10) + "/" + std::to_string(i) +
                      ".flac");
        text += "  <PLAYLIST_ITEM " + std::to_string(i) + "\r\n    TYPE FLAC\r\n    INDEX " +
                std::to_string(i + 1) + "\r\n    FILEPATH \"" + old.back() + "\"\r\n  >\r\n";
    }
    // The rows are written to the autosave before the program starts, so it loads them as its
    // list.
    WriteText((portable_ / "quorvel.qpl").string(), text + ">\r\n");
    const fs::path album = root_ / "album";
    fs::create_directories(album);
    std::vector<std::string> tracks;
    for (const char* name : {"1.flac", "2.flac"}) {
        tracks.push_back((album / name).string());
        ASSERT_TRUE(WriteTaggedTrack(tracks.back(), TrackTags{name, "Artist", "Album", 1, 2000}));
    }

    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";
    // Checks that only the main window is open, so the key reaches it and opens the dialog there.
    ASSERT_TRUE(MainWindowAlone(player));
    const QString dialog = OpenWindow(player, "ctrl+f");
    ASSERT_FALSE(dialog.isEmpty()) << "no folder dialog";
    // A full path is typed, so the folder the dialog opens in does not matter.
    ASSERT_TRUE(AnswerDialog(player, dialog, QString::fromStdString(album.string())));
    // On failure, the message reports how many rows were saved instead of printing 1,000 paths.
    ASSERT_TRUE(WaitForSaved(tracks)) << SavedPaths().size() << " rows saved";

    ASSERT_TRUE(MainWindowAlone(player));
    Xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(WaitForSaved(old)) << SavedPaths().size() << " rows saved";
    Xdotool({"key", "ctrl+shift+z"});
    EXPECT_TRUE(WaitForSaved(tracks)) << SavedPaths().size() << " rows saved";

    // A second instance sends `--exit`, and then the running player must end with code 0.
    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
}

}  // namespace
