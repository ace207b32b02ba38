// The real program, in portable mode with the WaveFile output, plays one continuous tone
// cut into three files at odd frame counts. With gapless playback what the output heard is
// the tone again: value for value for lossless formats, and for lossy ones without a run
// of silence, without a step at the joins beyond the codec's own error, and (where the
// format records its encoder delay and padding) exactly as long as the tone.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::fixtures::Codec;
using quorvel::fixtures::ToneSpec;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;

constexpr int kRate = 44100;
constexpr int kSpeed = 4;
// A 441 Hz tone starting at frame 25 (its peak, so the first sample heard is not zero) and
// ending at a frame that is not a zero crossing either; cut at frames no codec's block
// size divides.
constexpr int64_t kFirst = 25;
constexpr int64_t kCuts[] = {30011, 67003};
constexpr double kSeconds = 2.4;  // the tone ends at frame 105840

ToneSpec Cut(int64_t from, double untilSeconds) {
    ToneSpec tone = quorvel::fixtures::Tone(kRate, 2, 441.0, untilSeconds);
    tone.firstFrame = from;
    return tone;
}

using Writer = bool (*)(const std::string&, const ToneSpec&);

template <Codec codec>
bool Encode(const std::string& path, const ToneSpec& tone) {
    quorvel::fixtures::EncodeSpec encoding;
    encoding.tone = tone;
    encoding.codec = codec;
    return quorvel::fixtures::EncodeTone(path, encoding);
}
bool Flac(const std::string& path, const ToneSpec& tone) {
    return quorvel::fixtures::WriteFlacTone(path, tone);
}
// AAC in MP4 the way iTunes-style encoders write it: no edit list, the priming and the
// length in an iTunSMPB tag. (FFmpeg's own edit lists do not serve: its muxer records a
// duration some frames short of what was encoded.)
bool AacWithItunesTag(const std::string& path, const ToneSpec& tone) {
    const std::string wav = path + ".wav";
    if (!quorvel::fixtures::WriteWavTone(wav, tone)) return false;
    const auto frames = quorvel::fixtures::ToneSamples(tone).size() / 2;
    char smpb[80];
    std::snprintf(smpb, sizeof smpb, " 00000000 00000400 %08X %016llX", 0u,
                  static_cast<unsigned long long>(frames));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", QString::fromStdString(wav),
                            "-c:a", "aac", "-b:a", "128k", "-use_editlist", "0", "-movflags",
                            "use_metadata_tags", "-metadata", QString("iTunSMPB=") + smpb, "-f",
                            "ipod", QString::fromStdString(path)});
    const bool ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    std::error_code ignored;
    fs::remove(wav, ignored);
    return ok;
}
bool Mp3(const std::string& path, const ToneSpec& tone) {
    quorvel::fixtures::Mp3Spec encoding;
    encoding.tone = tone;  // with the LAME header: delay and padding are known
    return quorvel::fixtures::WriteMp3Tone(path, encoding);
}

struct GaplessCase {
    const char* name;
    const char* extension;
    Writer write;
    bool lossless;
    // How far the length heard, and each part's place, may be from the tone's; 0: to the
    // frame.
    int lengthFrames;
};

// The largest difference between heard and tone over frames [from, to).
double MaxError(const std::vector<float>& heard, const std::vector<double>& tone, size_t from,
                size_t to) {
    double worst = 0;
    for (size_t i = from; i < to && i < heard.size() && i < tone.size(); ++i) {
        worst = std::max(worst, std::abs(heard[i] - tone[i]));
    }
    return worst;
}

// The offset (in frames, -8..8) at which frames [from, to) of heard best match the tone.
int BestShift(const std::vector<float>& heard, const std::vector<double>& tone, size_t from,
              size_t to) {
    int best = 0;
    double bestError = INFINITY;
    for (int shift = -8; shift <= 8; ++shift) {
        double error = 0;
        for (size_t i = from; i < to && i < heard.size(); ++i) {
            const auto j = static_cast<size_t>(static_cast<int64_t>(i) + shift);
            if (j < tone.size()) error += std::pow(heard[i] - tone[j], 2);
        }
        if (error < bestError) {
            bestError = error;
            best = shift;
        }
    }
    return best;
}

// The longest run of frames whose left value stays within `level` of zero, between the
// first and the last frame that is not exactly zero.
size_t LongestQuietRun(const std::vector<float>& left, double level) {
    size_t longest = 0, run = 0;
    for (float value : left) {
        run = std::abs(value) <= level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class GaplessEndToEnd : public quorvel::test_support::EndToEndTest,
                        public testing::WithParamInterface<GaplessCase> {
  protected:
    // Plays the three cuts of the tone in one playlist.
    std::vector<float> PlayCuts(const GaplessCase& format, bool gapless) {
        QStringList files;
        const int64_t starts[] = {kFirst, kCuts[0], kCuts[1]};
        const double ends[] = {kCuts[0] / double(kRate), kCuts[1] / double(kRate), kSeconds};
        for (int i = 0; i < 3; ++i) {
            const std::string path =
                (root_ / ("part " + std::to_string(i + 1) + format.extension)).string();
            EXPECT_TRUE(format.write(path, Cut(starts[i], ends[i]))) << format.name;
            files << QString::fromStdString(path);
        }
        return PlayFiles(files, gapless);
    }

    // Plays the files in one playlist and returns the left channel heard, from the first to
    // the last frame that is not exactly zero.
    std::vector<float> PlayFiles(const QStringList& files, bool gapless) {
        const fs::path wav = root_ / "heard.wav";
        InstallPortableProgram("[preferences]\naudio_system_name=WaveFile\ngapless=" +
                               std::string(gapless ? "1" : "0") + "\n[wavefile]\npath=" +
                               wav.string() + "\nsample_rate=" + std::to_string(kRate) +
                               "\nspeed=" + std::to_string(kSpeed) + "\n");
        QProcess* player = Start(program_, {});
        EXPECT_TRUE(WaitUntilListening(player));
        EXPECT_EQ(Finish(Start(program_, QStringList{"--add"} + files + QStringList{"--play"})),
                  0);
        std::vector<float> stereo = WaitForTheEnd(wav);
        EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
        EXPECT_EQ(Finish(player), 0);
        std::vector<float> left;
        for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
        auto nonzero = [](float v) { return v != 0.0f; };
        const auto first = std::find_if(left.begin(), left.end(), nonzero);
        const auto last = std::find_if(left.rbegin(), left.rend(), nonzero).base();
        return first < last ? std::vector<float>(first, last) : std::vector<float>();
    }

    // The interleaved output once it has stopped growing for half a second.
    std::vector<float> WaitForTheEnd(const fs::path& wav) {
        std::vector<float> samples;
        size_t last = 0;
        int still = 0;
        for (int waited = 0; waited < kGuardMs && still < 5; waited += 100) {
            QThread::msleep(100);
            samples = ReadWav(wav.string(), Trailing::kRead).samples;
            still = samples.size() > 0 && samples.size() == last ? still + 1 : 0;
            last = samples.size();
        }
        return samples;
    }
};

TEST_P(GaplessEndToEnd, ThreeCutsOfOneTonePlayAsTheWholeTone) {
    const GaplessCase& format = GetParam();
    const std::vector<float> heard = PlayCuts(format, true);
    const std::vector<double> stereoTone = quorvel::fixtures::ToneSamples(Cut(kFirst, kSeconds));
    std::vector<double> tone;
    for (size_t i = 0; i < stereoTone.size(); i += 2) tone.push_back(stereoTone[i]);
    ASSERT_FALSE(heard.empty());

    const auto length = static_cast<int64_t>(heard.size());
    EXPECT_NEAR(static_cast<double>(length), static_cast<double>(tone.size()),
                static_cast<double>(format.lengthFrames));
    // A pure tone never rests at zero for more than a sample or two.
    EXPECT_LE(LongestQuietRun(heard, 1e-3), 3u);

    if (format.lossless) {
        ASSERT_EQ(heard.size(), tone.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            ASSERT_EQ(heard[i], static_cast<float>(tone[i])) << "frame " << i;
        }
        return;
    }
    // Each part lines up with the tone to the frame (a lost or doubled frame at a join would
    // shift everything after it), and around each join the error stays of the size a lossy
    // codec makes at the edges of a file: a gap or a step would reach the tone's amplitude.
    const double elsewhere = MaxError(heard, tone, 5000, 25000);
    const int64_t bounds[] = {kFirst, kCuts[0], kCuts[1], std::llround(kSeconds * kRate)};
    for (int part = 0; part < 3; ++part) {
        const auto from = static_cast<size_t>(bounds[part] - kFirst + 2000);
        const auto to = static_cast<size_t>(bounds[part + 1] - kFirst - 2000);
        EXPECT_LE(std::abs(BestShift(heard, tone, from, to)), format.lengthFrames)
            << "part " << part + 1;
    }
    for (int64_t cut : kCuts) {
        const auto at = static_cast<size_t>(cut - kFirst);
        EXPECT_LE(MaxError(heard, tone, at - 300, at + 300), std::max(4 * elsewhere, 0.1))
            << "join at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GaplessEndToEnd,
    testing::Values(GaplessCase{"FLAC", ".flac", Flac, true, 0},
                    GaplessCase{"MP3", ".mp3", Mp3, false, 0},
                    GaplessCase{"WavPack", ".wv", Encode<Codec::kWavPack>, true, 0},
                    GaplessCase{"WAV", ".wav", Encode<Codec::kWav>, true, 0},
                    GaplessCase{"ALAC", ".m4a", Encode<Codec::kAlac>, true, 0},
                    GaplessCase{"Vorbis", ".ogg", Encode<Codec::kVorbis>, false, 0},
                    GaplessCase{"AAC", ".m4a", AacWithItunesTag, false, 0},
                    // Opus codes at 48 kHz: the tone is resampled twice on its way back, and
                    // each part's length rounded at each rate.
                    GaplessCase{"Opus", ".opus", Encode<Codec::kOpus>, false, 3}),
    [](const testing::TestParamInfo<GaplessCase>& info) { return std::string(info.param.name); });

TEST_F(GaplessEndToEnd, TracksOfOtherRatesAndChannelCountsJoinWithoutAGap) {
    // The tone cut at 0.7 s and 1.5 s, the middle part mono at 48 kHz and the last at
    // 22.05 kHz: each is resampled to the output's rate on its own, yet the joins stay
    // in place.
    struct Part {
        int rate, channels;
        double from, to;
    };
    const Part parts[] = {{kRate, 2, kFirst / double(kRate), 0.7}, {48000, 1, 0.7, 1.5},
                          {22050, 2, 1.5, kSeconds}};
    QStringList files;
    for (const Part& part : parts) {
        ToneSpec tone = quorvel::fixtures::Tone(part.rate, part.channels, 441.0, part.to);
        tone.firstFrame = std::llround(part.from * part.rate);
        const std::string path = (root_ / ("part " + std::to_string(files.size()) + ".flac")).string();
        ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(path, tone));
        files << QString::fromStdString(path);
    }
    const std::vector<float> heard = PlayFiles(files, true);
    const std::vector<double> stereoTone = quorvel::fixtures::ToneSamples(Cut(kFirst, kSeconds));
    std::vector<double> tone;
    for (size_t i = 0; i < stereoTone.size(); i += 2) tone.push_back(stereoTone[i]);

    EXPECT_NEAR(static_cast<double>(heard.size()), static_cast<double>(tone.size()), 2);
    EXPECT_LE(LongestQuietRun(heard, 1e-3), 3u);
    for (double join : {0.7, 1.5}) {
        const auto at = static_cast<size_t>(std::llround(join * kRate) - kFirst);
        EXPECT_EQ(BestShift(heard, tone, at + 500, at + 5000), 0) << "after " << join << " s";
        // The resampler rings a little where a file starts in the middle of the tone; a
        // gap or a step would reach the tone's amplitude of 0.5.
        EXPECT_LE(MaxError(heard, tone, at - 300, at + 300), 0.15) << "join at " << join << " s";
    }
}

TEST_F(GaplessEndToEnd, WithGaplessOffTheTracksAreApart) {
    const GaplessCase flac{"FLAC", ".flac", Flac, true, 0};
    const std::vector<float> heard = PlayCuts(flac, false);
    const auto toneFrames = static_cast<size_t>(std::llround(kSeconds * kRate) - kFirst);
    EXPECT_GT(heard.size(), toneFrames);
    EXPECT_GT(LongestQuietRun(heard, 0.0), 100u);
}

}  // namespace
