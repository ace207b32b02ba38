// An exit that arrives while a modal dialog of the real program is open, on a real (virtual)
// X display: a forwarded "--exit" or the signal of a logout closes the dialog and ends the
// program as its Exit command does, with exit code 0 and its settings and playlist saved.
// Needs Xvfb and xdotool; skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "display_end_to_end_test.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;

constexpr char kSettings[] = "[preferences]\naudio_system_name=Null\n";

class ModalExitEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        InstallPortableProgram(kSettings);
        track_ = (root_ / "tone.flac").string();
        ASSERT_TRUE(
            quorvel::fixtures::WriteFlacTone(track_, quorvel::fixtures::Tone(44100, 2, 440, 1)));
        // Not a playlist: loading it brings up the error box.
        WriteText((root_ / "fake.qpl").string(), "just some text\r\n");
    }

    // A fresh start with the track in its list, its main window ready for keys.
    QProcess* StartPlayer() {
        WriteText((portable_ / "quorvel.ini").string(), kSettings);
        fs::remove(portable_ / "quorvel.qpl");
        QProcess* player =
            Start(program_, {"--add", QString::fromStdString(track_)}, DisplayEnvironment());
        EXPECT_TRUE(WaitUntilListening(player));
        EXPECT_TRUE(MainWindowAlone(player)) << "no main window";
        return player;
    }

    struct Exit {
        const char* name;
        std::function<void(QProcess*)> send;
    };
    // The two ways an exit reaches a running program: another start's "--exit", a logout.
    std::vector<Exit> Exits() {
        return {
            {"forwarded --exit",
             [this](QProcess*) { EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0); }},
            {"SIGTERM", [](QProcess* p) { ::kill(static_cast<pid_t>(p->processId()), SIGTERM); }},
        };
    }

    std::string track_;
};

TEST_F(ModalExitEndToEnd, AnExitWhileAModalDialogIsOpenClosesItAndSavesLikeExit) {
    struct Modal {
        const char* name;
        std::function<QString(QProcess*)> open;  // the dialog's window, with the keyboard
        bool keepsList;                          // loading a playlist clears the list first
    } modals[] = {
        {"Version box", [&](QProcess* p) { return OpenWindow(p, "ctrl+F3"); }, true},
        {"Save playlist dialog", [&](QProcess* p) { return OpenWindow(p, "ctrl+shift+s"); }, true},
        {"Play files dialog", [&](QProcess* p) { return OpenWindow(p, "ctrl+o"); }, true},
        {"colour dialog",
         [&](QProcess* p) {
             if (OpenWindow(p, "ctrl+p").isEmpty()) return QString();
             // From the page tree back over the desktop check boxes and "Set default
             // colors" to the General page's font colour button.
             Xdotool({"key", "--delay", "300", "shift+Tab", "shift+Tab", "shift+Tab",
                      "shift+Tab", "shift+Tab"});
             return OpenWindow(p, "space");
         },
         true},
        {"load-error box",
         [&](QProcess* p) {
             const QString dialog = OpenWindow(p, "ctrl+l");
             if (dialog.isEmpty() || !AnswerDialog(p, dialog, "fake.qpl")) return QString();
             return WaitForFocusedWindowNamed("Quorvel error");
         },
         false},
    };
    const std::vector<Exit> exits = Exits();

    for (const Modal& modal : modals) {
        for (const Exit& exit : exits) {
            SCOPED_TRACE(std::string(modal.name) + ", " + exit.name);
            QProcess* player = StartPlayer();
            const QString dialog = modal.open(player);
            ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not open";

            exit.send(player);
            EXPECT_EQ(Finish(player), 0);
            const std::string ini = ReadText((portable_ / "quorvel.ini").string());
            EXPECT_NE(ini.find("main_wnd_w="), std::string::npos) << ini;
            const std::string list = ReadText((portable_ / "quorvel.qpl").string());
            EXPECT_NE(list.find("<QUORVEL_PLAYLIST"), std::string::npos);
            EXPECT_EQ(list.find(track_) != std::string::npos, modal.keepsList) << list;
        }
    }
}

// The box that says the audio output cannot be opened comes while the program is still
// starting, before forwarded commands are taken; an exit must still reach it.
TEST_F(ModalExitEndToEnd, AnExitWhileTheStartUpAudioBoxIsOpenClosesItAndSavesLikeExit) {
    const std::string unusable = (root_ / "no such folder" / "out.wav").string();
    const std::string settings =
        "[preferences]\naudio_system_name=WaveFile\n[wavefile]\npath=" + unusable + "\n";
    const std::vector<Exit> exits = Exits();
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.name);
        WriteText((portable_ / "quorvel.ini").string(), settings);
        QProcess* player = Start(program_, {}, DisplayEnvironment());
        ASSERT_TRUE(WaitUntilListening(player));
        ASSERT_FALSE(WaitForFocusedWindowNamed("Quorvel error").isEmpty()) << "no audio box";

        exit.send(player);
        EXPECT_EQ(Finish(player), 0);
        const std::string ini = ReadText((portable_ / "quorvel.ini").string());
        EXPECT_NE(ini.find("main_wnd_w="), std::string::npos) << ini;
        EXPECT_NE(ini.find("path=" + unusable), std::string::npos) << ini;
    }
}

}  // namespace
