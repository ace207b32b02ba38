// Add folder through the real program on a private X display: a folder holding a file of
// every format, some named in capitals, beside files that are no audio, adds exactly the
// audio files, sorted by path. The rows are read back from the autosaved playlist. Needs
// Xvfb and xdotool; skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "display_end_to_end_test.h"
#include "format_tones.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

class FormatsFolderEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        InstallPortableProgram("[preferences]\naudio_system_name=Null\n");
    }

    // The "FILEPATH" values of the autosaved playlist, in order.
    std::vector<std::string> SavedPaths() {
        const std::string text = quorvel::test_support::ReadText(portable_ / "quorvel.qpl");
        std::vector<std::string> paths;
        static const std::regex line("    FILEPATH \"?([^\"\r]*)\"?\r\n");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
             it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        return paths;
    }
};

std::string Capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

TEST_F(FormatsFolderEndToEnd, AddFolderTakesEveryFormatInAnyCaseAndNothingElse) {
    const fs::path music = root_ / "music";
    fs::create_directories(music / "more");
    std::vector<std::string> expected;
    const auto& tones = format_tests::FormatTones();
    for (size_t i = 0; i < tones.size(); ++i) {
        // Two-digit numbers keep the names in the order of the table; every other file's
        // extension is in capitals, and the last few are in a sub-folder.
        std::string name = (i < 10 ? "0" : "") + std::to_string(i) + " tone" +
                           (i % 2 ? Capitals(tones[i].extension) : tones[i].extension);
        const fs::path path = (i + 3 >= tones.size() ? music / "more" : music) / name;
        ASSERT_TRUE(tones[i].write(path.string(),
                                   quorvel::fixtures::Tone(tones[i].sampleRate, 2, 440, 0.2)))
            << tones[i].format;
        expected.push_back(path.string());
    }
    std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        return fs::path(a).parent_path() != fs::path(b).parent_path()
                   ? fs::path(a).parent_path() == music
                   : a < b;
    });
    // Beside them: a cover, a cue sheet, a playlist, a WavPack correction file, a partial
    // download and notes; none of them is added.
    for (const char* other :
         {"cover.jpg", "album.cue", "album.m3u", "07 tone.wvc", "08 tone.ogg.part", "notes.txt"})
        std::ofstream(music / other) << "not audio";

    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";
    ASSERT_TRUE(MainWindowAlone(player));
    const QString dialog = OpenWindow(player, "ctrl+shift+f");
    ASSERT_FALSE(dialog.isEmpty()) << "no Add folder dialog";
    ASSERT_TRUE(AnswerDialog(player, dialog, "music")) << "the dialog stayed open";

    std::vector<std::string> saved;
    WaitFor([&] { return (saved = SavedPaths()) == expected; });
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
}

}  // namespace
