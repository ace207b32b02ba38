// The real program, started from a temporary copy of its folder in portable mode with the
// WaveFile output: a second start forwards two files and "--play"; the output hears the
// first; after "--exit" and a new start the rows are back and the current track is the same.
// Every test has its own runtime folder, so no instance meets a real one.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

constexpr int kRate = 44100;

class PlaylistEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        wav_ = root_ / "heard.wav";
        InstallPortableProgram(
            "[preferences]\naudio_system_name=WaveFile\n[wavefile]\npath=" + wav_.string() +
            "\nsample_rate=" + std::to_string(kRate) + "\nspeed=20\n");
    }

    QProcess* Start(const QStringList& args) { return EndToEndTest::Start(program_, args); }

    // Waits until the output has written at least `frames` frames; returns what it holds.
    WavContent WaitForFrames(size_t frames) {
        WavContent wav;
        for (int waited = 0; waited < kGuardMs; waited += 20) {
            // The sizes in the headers may still lag behind the audio.
            wav = ReadWav(wav_.string(), Trailing::kRead);
            if (wav.channels > 0 &&
                wav.samples.size() / static_cast<size_t>(wav.channels) >= frames)
                break;
            QThread::msleep(20);
        }
        return wav;
    }

    // The frequency heard in the first `seconds` of sound after any leading silence.
    static double FirstToneHeard(const WavContent& wav, double seconds) {
        const size_t channels = static_cast<size_t>(wav.channels);
        size_t start = 0;
        while (start < wav.samples.size() && std::abs(wav.samples[start]) < 1e-3) ++start;
        start -= start % channels;
        const size_t count = std::min(wav.samples.size() - start,
                                      static_cast<size_t>(seconds * wav.sampleRate) * channels);
        std::vector<double> window(wav.samples.begin() + static_cast<long>(start),
                                   wav.samples.begin() + static_cast<long>(start + count));
        return quorvel::fixtures::AnalyseChannel(window, static_cast<int>(channels), 0,
                                                 wav.sampleRate)
            .frequency;
    }

    fs::path wav_;
};

TEST_F(PlaylistEndToEnd, ForwardedFilesPlayAndSurviveARestartWithTheirCurrentTrack) {
    const std::string low = (root_ / "low.flac").string();
    const std::string high = (root_ / "high.flac").string();
    quorvel::fixtures::ToneSpec tone;
    tone.frequency = 440;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(low, tone));
    tone.frequency = 880;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(high, tone));

    QProcess* first = Start({});
    ASSERT_TRUE(WaitUntilListening(first));
    QProcess* forward =
        Start({"--add", QString::fromStdString(low), QString::fromStdString(high), "--play"});
    EXPECT_EQ(Finish(forward), 0);
    // Both tracks play through (the first, then the next row), then playback stops.
    WavContent heard = WaitForFrames(2 * kRate);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_NEAR(FirstToneHeard(heard, 0.5), 440, 5);
    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(first), 0);

    const std::string autosave = ReadText(portable_ / "quorvel.qpl");
    EXPECT_EQ(autosave.rfind("<QUORVEL_PLAYLIST 0.3\r\n", 0), 0u) << autosave;
    const size_t lowAt = autosave.find("FILEPATH " + low);
    const size_t highAt = autosave.find("FILEPATH " + high);
    EXPECT_NE(lowAt, std::string::npos) << autosave;
    EXPECT_NE(highAt, std::string::npos) << autosave;
    EXPECT_LT(lowAt, highAt);
    EXPECT_NE(ReadText(portable_ / "quorvel.ini").find("current_track=1"), std::string::npos);

    // Second run: "--play" resumes at the current track, the second row.
    fs::remove(wav_);
    QProcess* again = Start({});
    ASSERT_TRUE(WaitUntilListening(again));
    EXPECT_EQ(Finish(Start({"--play"})), 0);
    heard = WaitForFrames(kRate / 2);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_NEAR(FirstToneHeard(heard, 0.4), 880, 5);
    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(again), 0);
    EXPECT_EQ(ReadText(portable_ / "quorvel.qpl"), autosave);
}

}  // namespace
