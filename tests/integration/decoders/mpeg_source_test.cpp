// The MPEG plugin decoding tones written by LAME, through its "pcmsrc" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio_fixtures.h"
#include "decoder_harness.h"

namespace decoder_tests {
namespace {

using quorvel::fixtures::Mp3Rate;
using quorvel::fixtures::Mp3Spec;

// Fixture that runs the shared decoder harness against the "mpeg" plugin, with a helper that
// encodes a tone into the test directory.
class MpegSource : public DecoderSourceTest {
  protected:
    MpegSource() : DecoderSourceTest("mpeg") {}

    // A failed encode is only recorded as a non-fatal failure, so the path is still returned and
    // the caller's ASSERT_TRUE on the opened source is what stops the test.
    std::string write(const Mp3Spec& params, const std::string& name = "tone.mp3") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(quorvel::fixtures::WriteMp3Tone(path, params));
        return path;
    }
};

// Builds an encoder spec for a tone of the given rate, channel count, frequency and duration;
// variable-rate cases pass 0 for kbps.
Mp3Spec Params(int rate, int channels, Mp3Rate mode, int kbps, double seconds,
               double frequency = 1000) {
    Mp3Spec params;
    params.tone = Tone(rate, channels, frequency, seconds);
    params.mode = mode;
    params.kbps = kbps;
    return params;
}

// One encoding to decode: fileRate is the rate written into the MP3, while outputRate is the rate
// set on the source before opening.
struct Mp3Case {
    const char* name;
    int fileRate;
    int channels;
    Mp3Rate mode;
    int kbps;
    bool lameHeader;
    double outputRate;
    friend void PrintTo(const Mp3Case& c, std::ostream* os) { *os << c.name; }
};

class MpegToneTest : public MpegSource, public ::testing::WithParamInterface<Mp3Case> {};

TEST_P(MpegToneTest, DeliversStereoToneWithLengthFrequencyAndLevelKept) {
    const Mp3Case& c = GetParam();
    Mp3Spec params = Params(c.fileRate, c.channels, c.mode, c.kbps, 1.0);
    params.lameHeader = c.lameHeader;
    SetOutputRate(c.outputRate);
    auto source = plugin.open(write(params));
    ASSERT_TRUE(source);
    // Mono cases expect 2 as well, so a mono file is delivered as two channels.
    EXPECT_EQ(source->channelCount(), 2);
    // With the LAME header the encoder's delay and padding are known and cut: exact length.
    // Without it they stay in the stream: up to about two frames more.
    if (c.lameHeader) {
        EXPECT_DOUBLE_EQ(source->length(), 1.0);
    } else {
        EXPECT_GE(source->length(), 1.0);
        // For the 44100 Hz case this allows up to 1 + 2304/44100 ≈ 1.052 s.
        EXPECT_LE(source->length(), 1.0 + 2 * 1152.0 / c.fileRate);
    }

    const std::vector<double> pcm = ReadAll(*source);
    // Only the track's own samples, none of the last block's padding.
    EXPECT_NEAR(static_cast<double>(pcm.size() / 2), source->length() * c.outputRate, 1);
    EXPECT_NEAR(source->position(), source->length(), 1 / c.outputRate);
    for (int channel = 0; channel < 2; ++channel) {
        // The fifth argument leaves the first 2000 frames out of the analysis.
        const auto stats = AnalyseChannel(pcm, 2, channel, c.outputRate, 2000);
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        // The encoder itself lowers a tone by a few percent.
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.03) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, MpegToneTest,
    ::testing::Values(
        Mp3Case{"Cbr128Stereo44kTo48k", 44100, 2, Mp3Rate::Constant, 128, true, 48000},
        Mp3Case{"Cbr64Mono44kNative", 44100, 1, Mp3Rate::Constant, 64, true, 44100},
        Mp3Case{"VbrStereo48kNative", 48000, 2, Mp3Rate::Variable, 0, true, 48000},
        Mp3Case{"VbrMono32kTo48k", 32000, 1, Mp3Rate::Variable, 0, true, 48000},
        Mp3Case{"Mpeg2Cbr64Stereo22kTo48k", 22050, 2, Mp3Rate::Constant, 64, true, 48000},
        Mp3Case{"Cbr160WithoutLameHeader", 44100, 2, Mp3Rate::Constant, 160, false, 48000}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeekCase {
    const char* name;
    Mp3Rate mode;
    double outputRate;
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

class MpegSeekTest : public MpegSource, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(MpegSeekTest, SeekLandsOnTheSameSamplesAsPlayingThrough) {
    const SeekCase& c = GetParam();
    // A 2 s, 997 Hz stereo tone at 128 kbps, with the mode taken from the case.
    const std::string path = write(Params(44100, 2, c.mode, 128, 2.0, 997));
    SetOutputRate(c.outputRate);
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);

    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    // Times on both rates' sample grids (multiples of 1/300 s).
    for (double target : {1.23, 0.25, 1.99, 0.0}) {
        source->seek(target);
        EXPECT_NEAR(source->position(), target, 1.0 / 44100);
        // The output frame the target maps to, rounded; for example, 1.23 s is frame 59040 at
        // 48000 and frame 54243 at 44100.
        const auto outFrame = static_cast<std::size_t>(std::llround(target * c.outputRate));
        const std::vector<double> got = ReadAll(*source, 2048);
        // Reading 2048 values advances 1024 stereo frames, capped at the 2 s end; for example,
        // 1.99 + 1024/44100 ≈ 2.013 becomes 2.0.
        EXPECT_NEAR(source->position(), std::min(target + 1024 / c.outputRate, 2.0), 1.0 / 44100);
        // When resampling, the first 64 frames (128 values) after the seek are left out of the
        // comparison; at the native rate every value must match.
        const std::size_t settle = c.outputRate == 44100 ? 0 : 64;
        // The comparison stops at whichever ends first: the block read or the reference's tail
        // after the seek point.
        for (std::size_t i = settle * 2; i < got.size() && outFrame * 2 + i < reference.size();
             ++i) {
            ASSERT_NEAR(got[i], reference[outFrame * 2 + i], 2e-3)
                << "seek to " << target << ", value " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, MpegSeekTest,
                         ::testing::Values(SeekCase{"CbrNative", Mp3Rate::Constant, 44100},
                                           SeekCase{"VbrNative", Mp3Rate::Variable, 44100},
                                           SeekCase{"CbrResampled", Mp3Rate::Constant, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MpegSource, SeekOutsideTheTrackIsClampedAndTheEndIsReportedAgain) {
    SetOutputRate(44100);
    auto source = plugin.open(write(Params(44100, 2, Mp3Rate::Constant, 128, 1.0)));
    ASSERT_TRUE(source);
    const std::vector<double> start = ReadAll(*source, 4096);

    // A negative target clamps to the start and must yield exactly the first 4096 values read
    // after opening.
    source->seek(-5.0);
    EXPECT_DOUBLE_EQ(source->position(), 0.0);
    EXPECT_EQ(ReadAll(*source, 4096), start);

    // A target past the end clamps to the 1.0 s length, and every later read keeps returning 0
    // frames.
    source->seek(1e9);
    EXPECT_DOUBLE_EQ(source->position(), 1.0);
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
    EXPECT_EQ(source->read(block.data(), 4096), 0);

    // Seeking back after the end resumes playback, and reading through reaches the end again.
    source->seek(0.5);
    ReadAll(*source);
    EXPECT_DOUBLE_EQ(source->position(), 1.0);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
}

// A 5000-byte ID3v2 tag is put in front of the audio; the length stays exactly 0.5 s, and the tone
// is analysed at 48000 frames per second without a SetOutputRate call.
TEST_F(MpegSource, OpensAFileBehindAnId3v2Tag) {
    const std::string path = write(Params(44100, 2, Mp3Rate::Constant, 128, 0.5));
    ASSERT_TRUE(quorvel::fixtures::PrependId3v2(path, 5000));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 0.5);
    EXPECT_NEAR(AnalyseChannel(ReadAll(*source), 2, 0, 48000, 1000).frequency, 1000, 1);
}

}  // namespace
}  // namespace decoder_tests
