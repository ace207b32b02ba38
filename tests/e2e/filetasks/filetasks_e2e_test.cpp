// The file tasks through the real program on a real (virtual) X display, driven by keys as
// a user drives it: the key action opens the desktop's folder or file dialog, a name is
// typed into it, and the worker adds the files in the background. What the list holds is
// read back from the autosaved playlist. Needs Xvfb and xdotool; skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "display_end_to_end_test.h"
#include "tagged_tracks.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::TrackTags;
using quorvel::test_support::WriteTaggedTrack;
using quorvel::test_support::WriteText;

class FileTasksEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
#ifdef __SANITIZE_ADDRESS__
        // Typing into the file dialogs races the dialog's own completion popup when the
        // program runs several times slower; the file tasks' logic runs under the
        // sanitizers in the unit tests.
        GTEST_SKIP() << "typed dialog answers are too timing-dependent under the sanitizers";
#endif
        InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
        music_ = root_ / "music";
    }

    std::string Track(const std::string& relative) {
        const fs::path path = music_ / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(
            WriteTaggedTrack(path.string(), TrackTags{relative, "Artist", "Album", 1, 2000}));
        return path.string();
    }

    QProcess* StartPlayer() {
        QProcess* player = Start(program_, {}, DisplayEnvironment());
        EXPECT_TRUE(WaitUntilListening(player));
        EXPECT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";
        return player;
    }

    // Presses `keys` (a key action) and types `answer` into the dialog that opens, then
    // confirms it. The dialog opens in the program's current folder, the test's own.
    void AnswerDialog(QProcess* player, const QString& keys, const QString& answer) {
        const int before = static_cast<int>(VisibleWindows(player).size());
        Xdotool({"key", keys});
        ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == before + 1; }))
            << "no dialog for " << keys.toStdString();
        Xdotool({"type", "--delay", "10", answer});
        // The name's completion popup, shown late on a busy machine, may take a Return of
        // its own before the dialog takes the next.
        bool closed = false;
        for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
            Xdotool({"key", "Return"});
            for (int waited = 0; waited < 5000 && !closed; waited += 50) {
                closed = static_cast<int>(VisibleWindows(player).size()) <= before;
                if (!closed) QThread::msleep(50);
            }
        }
        ASSERT_TRUE(closed) << "the dialog stayed open";
    }

    // The "FILEPATH" values of the autosaved playlist, in order.
    std::vector<std::string> SavedPaths() {
        const std::string text = ReadText((portable_ / "quorvel.qpl").string());
        std::vector<std::string> paths;
        static const std::regex line("    FILEPATH \"?([^\"\r]*)\"?\r\n");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
             it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        return paths;
    }

    // Waits until the autosave holds `expected` (it follows the list within seconds); what
    // it holds then.
    std::vector<std::string> WaitForSaved(const std::vector<std::string>& expected) {
        std::vector<std::string> paths;
        WaitFor([&] { return (paths = SavedPaths()) == expected; });
        return paths;
    }

    void Exit(QProcess* player) {
        EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
        EXPECT_EQ(Finish(player), 0);
    }

    fs::path music_;
};

TEST_F(FileTasksEndToEnd, AddFolderAddsTheReadableFilesInPathOrderAndSkipsTheRest) {
    const std::vector<std::string> expected = {
        Track(".hidden/h.mp3"), Track("Artist/01 b.flac"), Track("Artist/02 a.mp3"),
        // A name that is not valid UTF-8 is still a file that plays.
        Track("bad/\xff\xfe name.flac"), Track("Other/x.FLAC")};
    quorvel::fixtures::WriteBytes((music_ / "bad" / "damaged.flac").string(),
                                  quorvel::fixtures::RandomBytes(5000, 7));
    quorvel::fixtures::WriteBytes((music_ / "bad" / "empty.mp3").string(), {});
    WriteText((music_ / "notes.txt").string(), "not audio");
    fs::create_directory_symlink(music_, music_ / "Other" / "loop");
    QProcess* player = StartPlayer();

    AnswerDialog(player, "ctrl+shift+f", "music");

    EXPECT_EQ(WaitForSaved(expected), expected);
    Exit(player);
    EXPECT_EQ(SavedPaths(), expected);
}

TEST_F(FileTasksEndToEnd, AddFilesKeepsTheChosenOrderAndPlayFolderReplacesTheList) {
    const std::string a = Track("a.flac"), b = Track("b.mp3"), c = Track("c.flac");
    const std::string first = Track("album/1.flac"), second = Track("album/2.mp3");
    QProcess* player = StartPlayer();

    // Full paths: a dialog may open in the folder the previous one was left in.
    AnswerDialog(player, "ctrl+shift+o",
                 QString::fromStdString("\"" + b + "\" \"" + c + "\" \"" + a + "\""));
    EXPECT_EQ(WaitForSaved({b, c, a}), (std::vector<std::string>{b, c, a}));
    AnswerDialog(player, "ctrl+f", QString::fromStdString((music_ / "album").string()));
    EXPECT_EQ(WaitForSaved({first, second}), (std::vector<std::string>{first, second}));
    Exit(player);
}

TEST_F(FileTasksEndToEnd, LoadingAFileThatIsNoPlaylistSaysSoAndLeavesAnEmptyList) {
    Track("a.flac");
    Track("b.flac");
    WriteText((root_ / "fake.qpl").string(), "just some text\r\n");
    QProcess* player = StartPlayer();
    const std::string a = (music_ / "a.flac").string(), b = (music_ / "b.flac").string();
    AnswerDialog(player, "ctrl+shift+o", "\"music/a.flac\" \"music/b.flac\"");
    ASSERT_EQ(WaitForSaved({a, b}), (std::vector<std::string>{a, b}));

    const int before = static_cast<int>(VisibleWindows(player).size());
    Xdotool({"key", "ctrl+l"});
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == before + 1; }));
    Xdotool({"type", "--delay", "10", "fake.qpl"});
    // The error message replaces the dialog (a completion popup may take a Return first).
    auto errorShown = [&] {
        return !Xdotool({"search", "--onlyvisible", "--name", "Quorvel error"}).isEmpty();
    };
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
        Xdotool({"key", "Return"});
        for (int waited = 0; waited < 5000 && !shown; waited += 50) {
            shown = errorShown();
            if (!shown) QThread::msleep(50);
        }
    }
    ASSERT_TRUE(shown) << "no error message";
    Xdotool({"key", "Return"});  // OK
    EXPECT_TRUE(WaitForSaved({}).empty());
    Exit(player);
}

}  // namespace
