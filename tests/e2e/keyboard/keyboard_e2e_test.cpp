// The real program on a real (virtual) X display, driven with xdotool's key presses: a
// window opened for typing takes the keys without a click, and under a Russian layout the
// key actions follow the keys pressed, not the Cyrillic letters they type. The settings
// and the playlist the program autosaves a few seconds after a change show what the keys
// did. Needs Xvfb and xdotool (and setxkbmap for the layout); skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "display_end_to_end_test.h"
#include "text_files.h"

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;

class KeyboardEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
    }

    QProcess* StartShown() {
        QProcess* player = Start(program_, {}, DisplayEnvironment());
        EXPECT_TRUE(WaitUntilListening(player));
        EXPECT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";
        return player;
    }
    std::string Settings() { return ReadText((portable_ / "quorvel.ini").string()); }
    // The "FILEPATH" values of the autosaved playlist, in order.
    std::vector<std::string> AutosavedPaths() {
        const std::string text = ReadText((portable_ / "quorvel.qpl").string());
        static const std::regex line("    FILEPATH \"?([^\"\r]*)\"?\r\n");
        std::vector<std::string> paths;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
             it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        return paths;
    }
    void Exit(QProcess* player) {
        EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
        EXPECT_EQ(Finish(player), 0);
    }
};

std::string Row(int index, const std::string& path) {
    return "  <PLAYLIST_ITEM " + std::to_string(index) + "\r\n    TYPE FLAC\r\n    INDEX " +
           std::to_string(index + 1) + "\r\n    FILEPATH \"" + path + "\"\r\n  >\r\n";
}

TEST_F(KeyboardEndToEnd, TheExactVolumeBoxTakesTypedTextWithoutAClick) {
    QProcess* player = StartShown();
    ASSERT_TRUE(Press(player, "Insert", 2));
    Xdotool({"type", "--delay", "20", "--", "-20"});
    ASSERT_TRUE(Press(player, "Return", 1)) << "the box did not take the typed volume";
    EXPECT_TRUE(WaitFor([&] { return Settings().find("volume_db=-20.00") != std::string::npos; }))
        << Settings();
    Exit(player);
}

TEST_F(KeyboardEndToEnd, UnderARussianLayoutTheRKeysRepeatAndReverse) {
    const QString setxkbmap = QStandardPaths::findExecutable("setxkbmap");
    if (setxkbmap.isEmpty()) GTEST_SKIP() << "setxkbmap is not installed";
    WriteText((portable_ / "quorvel.qpl").string(),
              "<QUORVEL_PLAYLIST 0.3\r\n" + Row(0, "/music/a.flac") + Row(1, "/music/b.flac") +
                  Row(2, "/music/c.flac") + ">\r\n");
    QProcess* player = StartShown();
    // Only the Russian layout: no Latin one the keys could be found in. Set while the
    // program is connected: an X server without clients resets to its default keymap.
    ASSERT_EQ(QProcess::execute(setxkbmap, {"-display", display_.name(), "ru"}), 0);
    Xdotool({"key", "Cyrillic_ka"});       // the R key: repeat
    Xdotool({"key", "ctrl+Cyrillic_ka"});  // Control and the R key: reverse the playlist
    const std::vector<std::string> reversed{"/music/c.flac", "/music/b.flac", "/music/a.flac"};
    EXPECT_TRUE(WaitFor([&] {
        return Settings().find("repeat=1") != std::string::npos && AutosavedPaths() == reversed;
    })) << Settings();
    Exit(player);
}

}  // namespace
