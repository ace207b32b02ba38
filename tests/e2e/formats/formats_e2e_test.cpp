// The real program, from a temporary copy of its folder with every plugin, in portable mode
// with the WaveFile output: one tone file of every format, each at a pitch of its own, is
// added in one playlist and played through. What the output heard is cut into short
// windows, each told by its pitch, so every file must be heard at its own pitch, in the
// playlist's order and for as long as it lasts.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "format_tones.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

constexpr int kRate = 44100;
constexpr double kToneSeconds = 0.6;
// Faster than real time, yet slow enough that a busy machine's decoders keep the output
// fed: a gap would cut a tone short.
constexpr int kSpeed = 5;
constexpr double kWindowSeconds = 0.02;
// Tones are this far apart, and a window belongs to a tone within a third of it.
constexpr double kPitchStep = 75;

class FormatsEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        wav_ = root_ / "heard.wav";
        InstallPortableProgram(
            "[preferences]\naudio_system_name=WaveFile\n[wavefile]\npath=" + wav_.string() +
            "\nsample_rate=" + std::to_string(kRate) + "\nspeed=" + std::to_string(kSpeed) +
            "\n");
    }

    // The output once it has at least `frames` frames and has stopped growing (playback
    // ended), or what it holds when the guard runs out.
    WavContent WaitForTheEnd(size_t frames) {
        WavContent wav;
        size_t last = 0;
        int still = 0;
        for (int waited = 0; waited < kGuardMs && still < 5; waited += 100) {
            QThread::msleep(100);
            wav = ReadWav(wav_.string(), Trailing::kRead);
            const size_t now = wav.channels ? wav.samples.size() / wav.channels : 0;
            still = now >= frames && now == last ? still + 1 : 0;
            last = now;
        }
        return wav;
    }

    fs::path wav_;
};

struct Heard {
    size_t windows = 0;
    double pitchSum = 0;
    size_t firstWindow = 0;
};

TEST_F(FormatsEndToEnd, EveryFormatPlaysAtItsPitchForItsLengthInPlaylistOrder) {
    const auto& tones = format_tests::FormatTones();
    QStringList files;
    std::vector<double> pitches;
    for (size_t i = 0; i < tones.size(); ++i) {
        const double pitch = 300 + kPitchStep * static_cast<double>(i);
        const std::string path =
            (root_ / ("tone " + std::to_string(i) + tones[i].extension)).string();
        ASSERT_TRUE(tones[i].write(path, quorvel::fixtures::Tone(tones[i].sampleRate, 2, pitch,
                                                                 kToneSeconds)))
            << tones[i].format;
        files << QString::fromStdString(path);
        pitches.push_back(pitch);
    }

    QProcess* player = Start(program_, {});
    ASSERT_TRUE(WaitUntilListening(player));
    EXPECT_EQ(Finish(Start(program_, QStringList{"--add"} + files + QStringList{"--play"})), 0);
    const WavContent heard =
        WaitForTheEnd(static_cast<size_t>(kToneSeconds * kRate * static_cast<double>(tones.size())));
    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    ASSERT_EQ(heard.channels, 2);

    // Every window with a tone in it, given to the tone nearest its pitch.
    const size_t window = static_cast<size_t>(kWindowSeconds * kRate);
    std::map<size_t, Heard> byTone;
    for (size_t start = 0, index = 0; (start + window) * 2 <= heard.samples.size();
         start += window, ++index) {
        const std::vector<double> part(heard.samples.begin() + static_cast<long>(start * 2),
                                       heard.samples.begin() +
                                           static_cast<long>((start + window) * 2));
        const double pitch = quorvel::fixtures::AnalyseChannel(part, 2, 0, kRate).frequency;
        const double step = std::round((pitch - pitches.front()) / kPitchStep);
        if (step < 0 || step >= static_cast<double>(pitches.size()) ||
            std::abs(pitch - pitches[static_cast<size_t>(step)]) > kPitchStep / 3)
            continue;
        Heard& tone = byTone[static_cast<size_t>(step)];
        if (tone.windows++ == 0) tone.firstWindow = index;
        tone.pitchSum += pitch;
    }
    size_t previousStart = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(tones[i].format);
        const Heard& tone = byTone[i];
        ASSERT_GT(tone.windows, 0u) << "not heard";
        EXPECT_NEAR(tone.pitchSum / static_cast<double>(tone.windows), pitches[i], 2);
        // A window where one tone ends and the next begins counts for neither, nor does
        // one where a lossy codec's first frame is still fading in (WMA).
        EXPECT_NEAR(static_cast<double>(tone.windows) * kWindowSeconds, kToneSeconds,
                    3 * kWindowSeconds);
        EXPECT_GE(tone.firstWindow, previousStart) << "heard out of the playlist's order";
        previousStart = tone.firstWindow;
    }

    // Every file is a row of the playlist, in the order added.
    const std::string autosave = quorvel::test_support::ReadText(portable_ / "quorvel.qpl");
    size_t at = 0;
    for (const QString& file : files) {
        const size_t found = autosave.find("FILEPATH \"" + file.toStdString() + "\"", at);
        EXPECT_NE(found, std::string::npos) << file.toStdString() << " is no row";
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
