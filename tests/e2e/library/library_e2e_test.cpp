// The real program with the real media library plugin, started in portable mode on a
// private X display with "music_paths" naming a folder of two tones: the library window
// opens with Ctrl+Shift+L, typing a file's name finds its track, Enter adds it to the
// playlist and Return in the main window plays it, which the WaveFile output records.
// Needs Xvfb and xdotool; skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <string>

#include "audio_fixtures.h"
#include "display_end_to_end_test.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

constexpr int kRate = 44100;

class LibraryEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        music_ = root_ / "music";
        fs::create_directories(music_ / "sub");
        quorvel::fixtures::ToneSpec tone;
        tone.frequency = 440;
        ASSERT_TRUE(quorvel::fixtures::WriteFlacTone((music_ / "alpha.flac").string(), tone));
        tone.frequency = 880;
        beta_ = (music_ / "sub" / "beta tune.flac").string();
        ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(beta_, tone));
        wav_ = root_ / "heard.wav";
        InstallPortableProgram("[preferences]\naudio_system_name=WaveFile\nmusic_paths=" +
                               music_.string() + ";\n[wavefile]\npath=" + wav_.string() +
                               "\nsample_rate=" + std::to_string(kRate) + "\nspeed=20\n");
    }

    std::string Autosaved() { return ReadText((portable_ / "quorvel.qpl").string()); }

    WavContent WaitForFrames(size_t frames) {
        WavContent wav;
        WaitFor([&] {
            wav = ReadWav(wav_.string(), Trailing::kRead);
            return wav.channels > 0 &&
                   wav.samples.size() / static_cast<size_t>(wav.channels) >= frames;
        });
        return wav;
    }

    fs::path music_;
    fs::path wav_;
    std::string beta_;
};

TEST_F(LibraryEndToEnd, TypingInTheLibraryWindowFindsATrackThatEnterAddsAndReturnPlays) {
    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(MainWindowAlone(player));
    // The plugin builds its database in the settings folder once the window shows.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(portable_ / "quorvel_library.db"); }));

    const QString library = OpenWindow(player, "ctrl+shift+l");
    ASSERT_FALSE(library.isEmpty()) << "the library window did not open";
    Xdotool({"type", "--delay", "20", "BETA"});
    // The scan may still be running: the window shows its tracks once it has committed
    // them, and Enter adds what the search then finds. The autosave tells a few seconds
    // later whether a press found it.
    bool added = false;
    for (int attempt = 0; attempt < 8 && !added; ++attempt) {
        Xdotool({"key", "Return"});
        added = quorvel::test_support::WaitFor(
            [&] { return Autosaved().find(beta_) != std::string::npos; }, 6000);
    }
    ASSERT_TRUE(added) << Autosaved();
    EXPECT_EQ(Autosaved().find((music_ / "alpha.flac").string()), std::string::npos);

    // The added row is selected and focused: Return in the main window plays it.
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(MainWindowAlone(player));
    Xdotool({"key", "Return"});
    const WavContent heard = WaitForFrames(kRate / 2);
    ASSERT_EQ(heard.channels, 2);
    size_t start = 0;
    while (start < heard.samples.size() && std::abs(heard.samples[start]) < 1e-3) ++start;
    start -= start % 2;
    ASSERT_LT(start + kRate / 4 * 2, heard.samples.size()) << "nothing was heard";
    std::vector<double> window(heard.samples.begin() + static_cast<long>(start),
                               heard.samples.begin() + static_cast<long>(start + kRate / 4 * 2));
    EXPECT_NEAR(quorvel::fixtures::AnalyseChannel(window, 2, 0, kRate).frequency, 880, 5);

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
}

}  // namespace
