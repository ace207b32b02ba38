// The FLAC plugin decoding tones written by libFLAC, through its "pcmsrc" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio_fixtures.h"
#include "decoder_harness.h"

namespace decoder_tests {
namespace {

using quorvel::fixtures::ToneSamples;

// Fixture that opens the "flac" plugin through DecoderSourceTest; each test writes its tone into
// the fixture's folder with write() and opens the path with `plugin`.
class FlacSource : public DecoderSourceTest {
  protected:
    FlacSource() : DecoderSourceTest("flac") {}

    // The write is checked with EXPECT, not ASSERT, so the path is returned even when writing
    // failed and the test's ASSERT_TRUE on the opened source is what stops it; repeated calls with
    // the default name overwrite the same file.
    std::string write(const ToneSpec& tone, const std::string& name = "tone.flac") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(quorvel::fixtures::WriteFlacTone(path, tone));
        return path;
    }
};

// One layout: the file's rate, channel count and bit depth, and the output rate it is decoded to;
// `name` names the instantiated test and is what PrintTo shows.
struct ToneCase {
    const char* name;
    int fileRate;
    int channels;
    int bits;
    double outputRate;
    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
};

class FlacToneTest : public FlacSource, public ::testing::WithParamInterface<ToneCase> {};

// Every layout, mono to eight channels, must come out as stereo; the expected RMS of 0.5 / √2 is
// that of a sine peaking at 0.5, so the level survives folding and resampling unchanged.
TEST_P(FlacToneTest, DeliversStereoToneWithLengthFrequencyAndLevelKept) {
    const ToneCase& c = GetParam();
    ToneSpec tone = Tone(c.fileRate, c.channels, 1000, 1.0);
    tone.bits = c.bits;
    SetOutputRate(c.outputRate);
    auto source = plugin.open(write(tone));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->channelCount(), 2);
    EXPECT_DOUBLE_EQ(source->length(), 1.0);

    // Interleaved stereo, so pcm.size() / 2 is the frame count: one second at the output rate,
    // e.g. 48000 frames for a 44100 Hz file decoded to 48000, give or take one frame of rounding.
    const std::vector<double> pcm = ReadAll(*source);
    // Only the track's own samples, none of the last block's padding.
    EXPECT_NEAR(static_cast<double>(pcm.size() / 2), c.outputRate, 1);
    // After reading everything the position sits on the track's end, exactly one second.
    EXPECT_NEAR(source->position(), 1.0, 1e-9);
    for (int channel = 0; channel < 2; ++channel) {
        // Stats of one side of the interleaved stereo at the output rate; the frame count is
        // allowed two frames of slack here.
        const auto stats = AnalyseChannel(pcm, 2, channel, c.outputRate);
        EXPECT_NEAR(stats.frames, c.outputRate, 2) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.01) << "channel " << channel;
    }
}

// Covers one, two, three, six and eight channels, 8, 16 and 24 bits, and upsampling, downsampling
// and native rates; each case's `name` becomes its test name.
INSTANTIATE_TEST_SUITE_P(Layouts, FlacToneTest,
                         ::testing::Values(ToneCase{"Mono16bit44kTo48k", 44100, 1, 16, 48000},
                                           ToneCase{"Stereo16bit44kTo48k", 44100, 2, 16, 48000},
                                           ToneCase{"Stereo16bit44kNative", 44100, 2, 16, 44100},
                                           ToneCase{"Mono24bit48kNative", 48000, 1, 24, 48000},
                                           ToneCase{"Stereo24bit48kTo44k", 48000, 2, 24, 44100},
                                           ToneCase{"Stereo8bit44kTo48k", 44100, 2, 8, 48000},
                                           ToneCase{"Surround6ch16bit48k", 48000, 6, 16, 48000},
                                           ToneCase{"Surround8ch24bit44kTo48k", 44100, 8, 24,
                                                    48000},
                                           ToneCase{"ThreeChannels16bit48k", 48000, 3, 16, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the output rate equal to the file's, every value must equal ToneSamples bit for bit: the
// left side is the file's first channel and the right its last, so for mono (channels - 1 == 0)
// both sides repeat channel 0.
TEST_F(FlacSource, WithoutResamplingDeliversTheEncodedSamplesExactly) {
    for (int bits : {8, 16, 24}) {
        for (int channels : {1, 2}) {
            ToneSpec tone = Tone(44100, channels, 440, 0.3);
            tone.bits = bits;
            tone.amplitude = 0.9;
            SetOutputRate(44100);
            auto source = plugin.open(write(tone));
            ASSERT_TRUE(source);
            const std::vector<double> pcm = ReadAll(*source);
            const std::vector<double> expected = ToneSamples(tone);
            const std::size_t frames = expected.size() / channels;
            // Guards the indexing below; a shorter delivery would read past the end of pcm.
            ASSERT_GE(pcm.size(), frames * 2);
            for (std::size_t i = 0; i < frames; ++i) {
                ASSERT_EQ(pcm[2 * i], expected[i * channels]) << bits << " bits, frame " << i;
                ASSERT_EQ(pcm[2 * i + 1], expected[i * channels + channels - 1])
                    << bits << " bits, frame " << i;
            }
            // Anything past the tone's frames is only the zero padding of the last block.
            for (std::size_t i = frames * 2; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0.0);
        }
    }
}

// With gains {0, 0, 0, 0, 1, 0} only channel index 4 carries the 0.8-peak tone; the right side
// must stay exactly zero, not merely quiet.
TEST_F(FlacSource, SurroundChannelsAreMixedIntoTheirSide) {
    // Only the back-left channel of a 5.1 file sounds: it belongs to the left only.
    ToneSpec tone = Tone(48000, 6, 1000, 0.5);
    tone.amplitude = 0.8;
    tone.channelGains = {0, 0, 0, 0, 1, 0};
    SetOutputRate(48000);
    auto source = plugin.open(write(tone));
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_GT(AnalyseChannel(pcm, 2, 0, 48000).rms, 0.1);
    EXPECT_EQ(AnalyseChannel(pcm, 2, 1, 48000).peak, 0.0);
}

struct SeekCase {
    const char* name;
    int fileRate;
    double outputRate;
    // Zero for native rates, so ASSERT_NEAR below demands exact equality.
    double tolerance;  // resampling restarts its filter at a seek
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

class FlacSeekTest : public FlacSource, public ::testing::WithParamInterface<SeekCase> {};

// The reference is one full play-through; after each seek 2048 values (1024 frames) are read and
// compared with the reference from the matching output frame, e.g. 1.23 s at 48000 gives frame
// 59040, value index 118080.
TEST_P(FlacSeekTest, SeekLandsOnTheSameSamplesAsPlayingThrough) {
    const SeekCase& c = GetParam();
    const ToneSpec tone = Tone(c.fileRate, 2, 997, 2.0);
    SetOutputRate(c.outputRate);
    const std::string path = write(tone);
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);

    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    // Times on both rates' sample grids (multiples of 1/300 s), so the seek and the reference
    // agree on where the output samples fall.
    for (double target : {1.23, 0.25, 1.99, 0.0}) {
        source->seek(target);
        // Rounds to the nearest output frame, since target * rate is not exact in floating point.
        const auto outFrame = static_cast<std::size_t>(std::llround(target * c.outputRate));
        const std::vector<double> got = ReadAll(*source, 2048);
        // Reading 1024 frames moves the position on by 1024 / outputRate, capped at the 2 s end:
        // 1.99 + 1024 / 44100 is past 2.0, so 2.0 is expected; one file sample of slack.
        EXPECT_NEAR(source->position(), std::min(target + 1024 / c.outputRate, 2.0),
                    1.0 / c.fileRate);
        // Compare after the resampler's start-up of a few dozen output frames.
        const std::size_t settle = c.tolerance > 0 ? 64 : 0;
        // Stops at the reference's end, so the seek to 1.99 compares only the frames left before
        // the end.
        for (std::size_t i = settle * 2; i < got.size() && outFrame * 2 + i < reference.size();
             ++i) {
            ASSERT_NEAR(got[i], reference[outFrame * 2 + i], c.tolerance)
                << "seek to " << target << ", value " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FlacSeekTest,
                         ::testing::Values(SeekCase{"Native44k", 44100, 44100, 0.0},
                                           SeekCase{"Native48k", 48000, 48000, 0.0},
                                           SeekCase{"Resampled44kTo48k", 44100, 48000, 2e-3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first 2048 frames are kept to show that a seek to a negative time replays exactly the start;
// a seek past the end sits at the 1 s length and reads nothing, and a later seek back inside plays
// a full block again.
TEST_F(FlacSource, SeekOutsideTheTrackIsClampedToItsEnds) {
    const ToneSpec tone = Tone(44100, 2, 440, 1.0);
    SetOutputRate(44100);
    auto source = plugin.open(write(tone));
    ASSERT_TRUE(source);
    const std::vector<double> start = ReadAll(*source, 4096);

    source->seek(-5.0);
    EXPECT_DOUBLE_EQ(source->position(), 0.0);
    EXPECT_EQ(ReadAll(*source, 4096), start);

    source->seek(60.0);
    EXPECT_DOUBLE_EQ(source->position(), 1.0);
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0);

    source->seek(0.5);
    EXPECT_EQ(source->read(block.data(), 4096), 4096) << "a seek after the end plays again";
}

// After the end, repeated reads keep returning 0 and the position stays at the 0.2 s length
// instead of moving on.
TEST_F(FlacSource, EndOfStreamIsReportedOnEveryReadAfterIt) {
    auto source = plugin.open(write(Tone(44100, 2, 440, 0.2)));
    ASSERT_TRUE(source);
    ReadAll(*source);
    std::vector<double> block(4096, 1.0);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
    EXPECT_DOUBLE_EQ(source->position(), 0.2);
}

// With no output rate, read delivers nothing and the position does not move; once 48000 is set the
// whole 0.5 s, 24000 frames, still arrives, so nothing was consumed while waiting.
TEST_F(FlacSource, NoOutputRateDeliversNothingUntilTheOutputHasOne) {
    SetOutputRate(0);
    auto source = plugin.open(write(Tone(44100, 2, 440, 0.5)));
    ASSERT_TRUE(source);
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
    EXPECT_DOUBLE_EQ(source->position(), 0.0);

    SetOutputRate(48000);
    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_NEAR(AnalyseChannel(pcm, 2, 0, 48000).frames, 24000, 2);
}

TEST_F(FlacSource, OutputRateChangeMidTrackContinuesAtTheNewRate) {
    const ToneSpec tone = Tone(44100, 2, 1000, 2.0);
    SetOutputRate(44100);
    auto source = plugin.open(write(tone));
    ASSERT_TRUE(source);
    // 44100 values are 22050 stereo frames, 0.5 s at 44100 Hz.
    ReadAll(*source, 44100);  // half a second of stereo
    const double before = source->position();
    EXPECT_NEAR(before, 0.5, 1e-9);

    SetOutputRate(48000);
    const std::vector<double> rest = ReadAll(*source);
    // The first 64 frames after the change are left out of the stats and added back in the frame
    // check: the remaining 1.5 s at 48000 Hz is 72000 frames, within four.
    const auto stats = AnalyseChannel(rest, 2, 0, 48000, 64);
    EXPECT_NEAR(stats.frequency, 1000, 1);
    EXPECT_NEAR(stats.frames + 64, 1.5 * 48000, 4);
}

// The same file is reopened for each sinc length, including 0 and 100000, and each must keep the
// 3000 Hz tone's frequency and level; the stats skip the first 64 frames.
TEST_F(FlacSource, EveryResamplerLengthKeepsTheTone) {
    const std::string path = write(Tone(44100, 2, 3000, 0.5));
    for (int points : {16, 64, 192, 384, 512, 768, 0, 100000}) {
        SetResamplerSinc(points);
        auto source = plugin.open(path);
        ASSERT_TRUE(source);
        const auto stats = AnalyseChannel(ReadAll(*source), 2, 1, 48000, 64);
        EXPECT_NEAR(stats.frequency, 3000, 3) << points << " points";
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.01) << points << " points";
    }
}

// With an ID3v2 tag placed in front of the stream, the length and the tone must come out as
// without it.
TEST_F(FlacSource, OpensAFileBehindAnId3v2Tag) {
    const std::string path = write(Tone(44100, 2, 440, 0.5));
    ASSERT_TRUE(quorvel::fixtures::PrependId3v2(path, 3000));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 0.5);
    EXPECT_NEAR(AnalyseChannel(ReadAll(*source), 2, 0, 48000).frequency, 440, 1);
}

// The fixture writes the sample count, and the plugin must still report the exact 0.7 s length and
// seek within it.
TEST_F(FlacSource, LengthMissingFromTheHeaderIsCountedWhenOpening) {
    const std::string path = write(Tone(44100, 2, 440, 0.7));
    std::vector<uint8_t> bytes = quorvel::fixtures::ReadBytes(path);
    // STREAMINFO's 36-bit sample count starts in the low half of its 14th byte.
    const std::size_t at = 8 + 13;
    bytes[at] &= 0xf0;
    for (std::size_t i = at + 1; i < at + 5; ++i) bytes[i] = 0;
    ASSERT_TRUE(quorvel::fixtures::WriteBytes(path, bytes));

    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 0.7);
    source->seek(0.35);
    EXPECT_NEAR(source->position(), 0.35, 1e-9);
    EXPECT_GT(ReadAll(*source).size(), 0u);
}

}  // namespace
}  // namespace decoder_tests
