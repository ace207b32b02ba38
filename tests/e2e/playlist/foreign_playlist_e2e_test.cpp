// Another program's playlist through the real program: a second start opens an M3U (as the
// desktop's "open with" does), its entries become rows in its order and the first of them
// plays through the WaveFile output.
#include <gtest/gtest.h>

#include <QThread>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

// Sample rate of the WaveFile output; at two channels, kRate interleaved samples are 22050 frames,
// the half second that FirstPitchHeard measures.
constexpr int kRate = 44100;

class ForeignPlaylistEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        wav_ = root_ / "heard.wav";
        // The settings are installed before any start, so every instance of the program plays
        // through the WaveFile output into heard.wav.
        InstallPortableProgram(
            "[preferences]\naudio_system_name=WaveFile\n[wavefile]\npath=" + wav_.string() +
            "\nsample_rate=" + std::to_string(kRate) + "\nspeed=20\n");
    }

    // The pitch of the first half second of sound, once the output has that much.
    double FirstPitchHeard() {
        WavContent wav;
        for (int waited = 0; waited < kGuardMs; waited += 20) {
            wav = ReadWav(wav_.string(), Trailing::kRead);
            // Polls every 20 ms, for at most kGuardMs, until the output is stereo and holds kRate
            // interleaved samples.
            if (wav.channels == 2 && wav.samples.size() >= static_cast<size_t>(kRate)) break;
            QThread::msleep(20);
        }
        // On timeout this returns 0, which makes the 880 Hz check fail rather than analysing a
        // partial file.
        if (wav.channels != 2 || wav.samples.size() < static_cast<size_t>(kRate)) return 0;
        size_t start = 0;
        while (start < wav.samples.size() && std::abs(wav.samples[start]) < 1e-3) ++start;
        // Rounds the first audible sample down to an even index so the window starts on the left
        // channel; for example, 7 becomes 6.
        start -= start % 2;
        const size_t count = std::min(wav.samples.size() - start, static_cast<size_t>(kRate));
        const std::vector<double> window(wav.samples.begin() + static_cast<long>(start),
                                         wav.samples.begin() + static_cast<long>(start + count));
        // Channel 0 of the two interleaved channels is analysed.
        return quorvel::fixtures::AnalyseChannel(window, 2, 0, kRate).frequency;
    }

    fs::path wav_;
};

TEST_F(ForeignPlaylistEndToEnd, AnOpenedM3uBecomesItsRowsAndPlaysItsFirstEntry) {
    fs::create_directories(root_ / "music dir");
    // The é in this name must match the single Latin-1 byte 0xE9 that the list file holds for it.
    const std::string low = (root_ / "music dir" / "low é.flac").string();
    const std::string high = (root_ / "music dir" / "high.flac").string();
    quorvel::fixtures::ToneSpec tone;
    tone.frequency = 880;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(high, tone));
    tone.frequency = 440;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(low, tone));
    const fs::path list = root_ / "music dir" / "list.m3u";
    // Latin-1, as older programs wrote an .m3u, with Windows line ends.
    std::ofstream(list, std::ios::binary) << "#EXTM3U\r\n#EXTINF:1,High\r\nhigh.flac\r\n"
                                          << "low \xE9.flac\r\n";

    QProcess* player = Start(program_, {});
    ASSERT_TRUE(WaitUntilListening(player));
    // The second start forwards the list to the listening instance and is expected to exit with
    // code 0.
    EXPECT_EQ(Finish(Start(program_, {"--open", QString::fromStdString(list.string())})), 0);
    // 880 Hz is high.flac, the list's first entry.
    EXPECT_NEAR(FirstPitchHeard(), 880, 5);
    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);

    const std::string autosave = quorvel::test_support::ReadText(portable_ / "quorvel.qpl");
    // Paths are quoted in the autosave, and these contain a space.
    const size_t highAt = autosave.find("FILEPATH \"" + high + "\"");
    const size_t lowAt = autosave.find("FILEPATH \"" + low + "\"");
    ASSERT_NE(highAt, std::string::npos) << autosave;
    ASSERT_NE(lowAt, std::string::npos) << autosave;
    EXPECT_LT(highAt, lowAt);
    // Only the entries become rows, not the list file itself.
    EXPECT_EQ(autosave.find("list.m3u"), std::string::npos);
}

}  // namespace
