// The real program with the real media library plugin, started in portable mode on a
// private X display with "music_paths" naming a folder of two tones: the library window
// opens with Ctrl+Shift+L, typing a file's name finds its track, Enter adds it to the
// playlist and Return in the main window plays it, which the WaveFile output records.
// A CD image with its cue sheet shows as its tracks, and one of them plays from its start.
// Needs Xvfb and xdotool; skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <fstream>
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

    // Waits until Enter in the library window has added what the search shows; the scan
    // may still be running, so the window may show the track only after a while.
    bool AddBySearch(const std::string& expected) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            Xdotool({"key", "Return"});
            if (quorvel::test_support::WaitFor(
                    [&] { return Autosaved().find(expected) != std::string::npos; }, 6000))
                return true;
        }
        return false;
    }

    // The frequency heard at the start of what the WaveFile output recorded.
    double FirstPitchHeard() {
        const WavContent heard = WaitForFrames(kRate / 2);
        if (heard.channels != 2) return 0.0;
        size_t start = 0;
        while (start < heard.samples.size() && std::abs(heard.samples[start]) < 1e-3) ++start;
        start -= start % 2;
        if (start + kRate / 4 * 2 >= heard.samples.size()) return 0.0;
        std::vector<double> window(heard.samples.begin() + static_cast<long>(start),
                                   heard.samples.begin() + static_cast<long>(start + kRate / 4 * 2));
        return quorvel::fixtures::AnalyseChannel(window, 2, 0, kRate).frequency;
    }

    // Drags with the left button from (fromX, fromY) in window `from` to (toX, toY) in
    // window `to`, in small steps as a hand would, so that the drag starts and is followed.
    void Drag(const QString& from, int fromX, int fromY, const QString& to, int toX, int toY) {
        auto at = [&](const QString& window, int x, int y) {
            Xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y)});
            QThread::msleep(60);
        };
        at(from, fromX, fromY);
        Xdotool({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step) at(from, fromX - 10 * step, fromY);
        for (int step = 0; step <= 4; ++step) at(to, toX, toY + 40 - 10 * step);
        QThread::msleep(200);
        Xdotool({"mouseup", "1"});
    }

    fs::path music_;
    fs::path wav_;
    std::string beta_;
};

// A 16-bit stereo WAV of a 440 Hz second followed by an 880 Hz second: the two WAVs' data
// one after the other under the first one's header, its sizes made whole.
bool WriteTwoToneImage(const std::string& path) {
    const std::string low = path + ".low.wav", high = path + ".high.wav";
    if (!quorvel::fixtures::WriteWavTone(low, quorvel::fixtures::Tone(kRate, 2, 440, 1.0)) ||
        !quorvel::fixtures::WriteWavTone(high, quorvel::fixtures::Tone(kRate, 2, 880, 1.0)))
        return false;
    std::vector<uint8_t> image = quorvel::fixtures::ReadBytes(low);
    const std::vector<uint8_t> second = quorvel::fixtures::ReadBytes(high);
    constexpr size_t kHeader = 44;
    if (image.size() <= kHeader || second.size() <= kHeader) return false;
    image.insert(image.end(), second.begin() + kHeader, second.end());
    auto put = [&](size_t at, size_t value) {
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(4, image.size() - 8);
    put(40, image.size() - kHeader);
    fs::remove(low);
    fs::remove(high);
    return quorvel::fixtures::WriteBytes(path, image);
}

TEST_F(LibraryEndToEnd, TypingInTheLibraryWindowFindsATrackThatEnterAddsAndReturnPlays) {
    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(MainWindowAlone(player));
    // The plugin builds its database in the settings folder once the window shows.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(portable_ / "quorvel_library.db"); }));

    const QString library = OpenWindow(player, "ctrl+shift+l");
    ASSERT_FALSE(library.isEmpty()) << "the library window did not open";
    Xdotool({"type", "--delay", "20", "BETA"});
    ASSERT_TRUE(AddBySearch(beta_)) << Autosaved();
    EXPECT_EQ(Autosaved().find((music_ / "alpha.flac").string()), std::string::npos);

    // The added row is selected and focused: Return in the main window plays it.
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(MainWindowAlone(player));
    Xdotool({"key", "Return"});
    EXPECT_NEAR(FirstPitchHeard(), 880, 5);

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
}

// A CD image with its cue sheet is in the library as its tracks: the second one, found by
// its title, is added as a track row; the first, dragged onto that row, lands before it and
// plays the image's first half.
TEST_F(LibraryEndToEnd, TracksOfACdImageAreAddedByEnterAndByADrag) {
    fs::create_directories(music_ / "disc");
    ASSERT_TRUE(WriteTwoToneImage((music_ / "disc" / "disc.wav").string()));
    std::ofstream(music_ / "disc" / "disc.cue")
        << "PERFORMER \"Band\"\nTITLE \"Halves\"\nFILE \"disc.wav\" WAVE\n"
           "  TRACK 01 AUDIO\n    TITLE \"Lower half\"\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    TITLE \"Upper half\"\n    INDEX 01 00:01:00\n";

    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(MainWindowAlone(player));
    const QString library = OpenWindow(player, "ctrl+shift+l");
    ASSERT_FALSE(library.isEmpty()) << "the library window did not open";
    Xdotool({"type", "--delay", "20", "UPPER"});
    ASSERT_TRUE(AddBySearch("CUE_START")) << Autosaved();
    std::string saved = Autosaved();
    EXPECT_NE(saved.find("Upper half"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Lower half"), std::string::npos) << saved;

    // The first track, alone in the tree under its artist and album, is dragged onto the
    // playlist's first row and lands before it.
    Xdotool({"key", "ctrl+a"});
    Xdotool({"type", "--delay", "20", "LOWER"});
    QThread::msleep(500);
    QString main;
    for (const QString& window : VisibleWindows(player))
        if (window != library) main = window;
    ASSERT_FALSE(main.isEmpty());
    Xdotool({"windowmove", "--sync", library, "700", "200"});
    constexpr int kTreeThirdRowY = 109;  // artist, album, then the track
    constexpr int kFirstPlaylistRowY = 90;
    Drag(library, 110, kTreeThirdRowY, main, 250, kFirstPlaylistRowY);
    EXPECT_TRUE(quorvel::test_support::WaitFor(
        [&] { return Autosaved().find("Lower half") != std::string::npos; }, 10000));
    saved = Autosaved();
    ASSERT_NE(saved.find("Lower half"), std::string::npos) << saved;
    EXPECT_LT(saved.find("Lower half"), saved.find("Upper half")) << saved;

    // The dropped row has the focus: Return plays the first track from the image's start,
    // then the second follows.
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(MainWindowAlone(player));
    Xdotool({"key", "Return"});
    EXPECT_NEAR(FirstPitchHeard(), 440, 5);

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
}

}  // namespace
