// A FLAC image of three tones at different pitches with its .cue sheet, added to the real
// program and played through the WaveFile output: the second track plays from its first
// sample, and the three tracks together give back the image's samples exactly.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::fixtures::ToneSpec;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;

constexpr int kRate = 44100;
constexpr int kCueFrame = kRate / 75;  // samples per 1/75 s
// Track starts in cue frames: 00:00:00, 00:01:00 and 00:02:30 (1 s and 2.4 s).
constexpr int kStarts[] = {0, 75, 180};
constexpr int kEndFrames = 255;  // the image lasts 3.4 s
constexpr double kPitches[] = {330, 550, 880};

// The image's stereo samples: each track a tone of its own pitch, starting off its zero
// crossing so that the first sample heard is not silence.
std::vector<double> ImageSamples() {
    std::vector<double> image;
    for (int t = 0; t < 3; ++t) {
        const int frames = ((t < 2 ? kStarts[t + 1] : kEndFrames) - kStarts[t]) * kCueFrame;
        ToneSpec tone = quorvel::fixtures::Tone(kRate, 2, kPitches[t], (frames + 25.0) / kRate);
        tone.firstFrame = 25;
        std::vector<double> part = quorvel::fixtures::ToneSamples(tone);
        part.resize(static_cast<size_t>(frames) * 2);
        image.insert(image.end(), part.begin(), part.end());
    }
    return image;
}

// A 16-bit WAV of `samples`, exact for values already on the 16-bit grid.
bool WriteWav16(const std::string& path, const std::vector<double>& samples) {
    std::ofstream out(path, std::ios::binary);
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    out << "RIFF";
    put(36 + data, 4);
    out << "WAVEfmt ";
    put(16, 4), put(1, 2), put(2, 2), put(kRate, 4), put(kRate * 4, 4), put(4, 2), put(16, 2);
    out << "data";
    put(data, 4);
    for (double value : samples)
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32768.0))), 2);
    return static_cast<bool>(out);
}

class CueEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        wav_ = root_ / "heard.wav";
        InstallPortableProgram(
            "[preferences]\naudio_system_name=WaveFile\ngapless=1\n"
            "[wavefile]\npath=" +
            wav_.string() + "\nsample_rate=" + std::to_string(kRate) + "\nspeed=8\n");
        fs::create_directories(root_ / "disc");
        image_ = ImageSamples();
        const std::string wav = (root_ / "disc" / "image.wav").string();
        ASSERT_TRUE(WriteWav16(wav, image_));
        QProcess flac;
        flac.start("flac", {"-s", "-f", "-o", QString::fromStdString(imagePath()),
                            QString::fromStdString(wav)});
        ASSERT_TRUE(flac.waitForFinished(60000) && flac.exitCode() == 0);
        fs::remove(wav);
        std::ofstream(cuePath()) << "PERFORMER \"Band\"\nTITLE \"Disc\"\n"
                                    "FILE \"image.flac\" WAVE\n"
                                    "  TRACK 01 AUDIO\n    TITLE \"Low\"\n    INDEX 01 00:00:00\n"
                                    "  TRACK 02 AUDIO\n    TITLE \"Middle\"\n"
                                    "    INDEX 00 00:00:50\n    INDEX 01 00:01:00\n"
                                    "  TRACK 03 AUDIO\n    TITLE \"High\"\n    INDEX 01 00:02:30\n";
    }

    std::string imagePath() const { return (root_ / "disc" / "image.flac").string(); }
    std::string cuePath() const { return (root_ / "disc" / "image.cue").string(); }

    // The interleaved output once it has stopped growing, from its first sample that is not
    // exactly zero.
    std::vector<float> Heard() {
        std::vector<float> samples;
        size_t last = 0;
        for (int waited = 0, still = 0; waited < kGuardMs && still < 5; waited += 100) {
            QThread::msleep(100);
            samples = ReadWav(wav_.string(), Trailing::kRead).samples;
            still = !samples.empty() && samples.size() == last ? still + 1 : 0;
            last = samples.size();
        }
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0; });
        const auto end =
            std::find_if(samples.rbegin(), samples.rend(), [](float v) { return v != 0; }).base();
        const auto from = first - (first - samples.begin()) % 2;
        return from < end ? std::vector<float>(from, end) : std::vector<float>();
    }

    // Runs the program with `commands` sent by a second start, then ends it.
    void Run(const QStringList& commands) {
        QProcess* player = Start(program_, {});
        ASSERT_TRUE(WaitUntilListening(player));
        EXPECT_EQ(Finish(Start(program_, commands)), 0);
        heard_ = Heard();
        EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
        EXPECT_EQ(Finish(player), 0);
        autosave_ = quorvel::test_support::ReadText(portable_ / "quorvel.qpl");
    }

    // The image's samples from `fromFrame` on must be what was heard, value for value.
    void ExpectHeardFrom(size_t fromFrame) {
        const size_t from = fromFrame * 2;
        ASSERT_EQ(heard_.size(), image_.size() - from);
        for (size_t i = 0; i < heard_.size(); ++i)
            ASSERT_EQ(heard_[i], static_cast<float>(image_[from + i])) << "sample " << i;
    }

    fs::path wav_;
    std::vector<double> image_;
    std::vector<float> heard_;
    std::string autosave_;
};

TEST_F(CueEndToEnd, TheSheetAddedBecomesThreeTracksThatPlayBackAsTheImage) {
    Run({"--add", QString::fromStdString(cuePath()), "--play"});
    ExpectHeardFrom(0);
    // Three rows of the image, not the sheet and not the image whole.
    size_t rows = 0;
    for (size_t at = autosave_.find("FILEPATH"); at != std::string::npos;
         at = autosave_.find("FILEPATH", at + 1))
        ++rows;
    EXPECT_EQ(rows, 3u) << autosave_;
    EXPECT_NE(autosave_.find("FILEPATH " + imagePath() + "\r\n"), std::string::npos) << autosave_;
    EXPECT_NE(autosave_.find("CUE_START 1000000000"), std::string::npos) << autosave_;
    EXPECT_NE(autosave_.find("CUE_START 2400000000"), std::string::npos) << autosave_;
    EXPECT_NE(autosave_.find("TITLE Middle"), std::string::npos) << autosave_;
    EXPECT_NE(autosave_.find("ALBUM Disc"), std::string::npos) << autosave_;
}

TEST_F(CueEndToEnd, TheSecondTrackOfTheImagePlaysFromItsOwnFirstSample) {
    // The image is added (its sheet found beside it); the current row moves to the second,
    // which plays.
    Run({"--add", QString::fromStdString(imagePath()), "--next", "--play"});
    ASSERT_FALSE(heard_.empty());
    std::vector<double> left;
    for (size_t i = 0; i < static_cast<size_t>(kRate) && 2 * i < heard_.size(); ++i)
        left.push_back(heard_[2 * i]);
    EXPECT_NEAR(quorvel::fixtures::AnalyseChannel(left, 1, 0, kRate).frequency, kPitches[1], 5);
    // Track 2 and, joined without a gap, track 3: the image from track 2's INDEX 01 on.
    ExpectHeardFrom(static_cast<size_t>(kStarts[1] * kCueFrame));
}

}  // namespace
