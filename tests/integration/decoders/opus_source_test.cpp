// What only the Ogg Opus plugin does, on tones encoded by ffmpeg (libopus): the header's
// output gain, its input rate ignored, chains of links with other channel counts. The
// cases it shares with the Vorbis plugin are in ogg_codecs_test.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixtures.h"
#include "decoder_harness.h"
#include "ogg_test_support.h"

namespace decoder_tests {
namespace {

using namespace ogg;

// Checks behaviour specific to the Ogg Opus plugin. It rewrites header fields of an ffmpeg-encoded
// stream, or joins two encoded streams into one file, then decodes the result and measures level,
// pitch, length and frame count. kToneRms is the RMS of a sine of peak 0.5, 0.5/√2 ≈ 0.354.
const double kToneRms = 0.5 / std::sqrt(2.0);

class OpusSource : public DecoderSourceTest {
  protected:
    OpusSource() : DecoderSourceTest("opus") {}

    std::string encode(const ToneSpec& tone, const std::string& name = "tone.opus") {
        return Encode(dir, name, Codec::kOpus, tone);
    }
};

TEST_F(OpusSource, HeaderOutputGainIsApplied) {
    const Bytes original = ReadBytes(encode(Tone(48000, 2, 1000, 0.5)));
    // -1541/256 ≈ -6.02 dB, a factor of 10^(-6.02/20) ≈ 0.5; 771/256 ≈ 3.01 dB gives ≈ 1.414. The
    // tolerance scales with the factor.
    for (const auto& [q78, factor] : {std::pair{-1541, 0.5}, std::pair{771, 1.414}}) {
        // The cast keeps the signed gain's bit pattern, so -1541 is written as 63995.
        const Bytes b = WithOpusHeader(original, 16, static_cast<uint16_t>(q78), 2);
        const std::string path = dir.file("gain.opus");
        ASSERT_TRUE(WriteBytes(path, b));
        auto source = plugin.open(path);
        ASSERT_TRUE(source);
        EXPECT_NEAR(AnalyseChannel(ReadAll(*source), 2, 0, 48000, 480).rms, kToneRms * factor,
                    0.015 * factor)
            << q78 / 256.0 << " dB";
    }
}

TEST_F(OpusSource, InputRateInTheHeaderPlaysNoPart) {
    // Writes 1 into the 4-byte field at 12; the tone must still report 0.5 s and sound at 1000 Hz
    // when read at 48000.
    const Bytes b = WithOpusHeader(ReadBytes(encode(Tone(48000, 2, 1000, 0.5))), 12, 1, 4);
    const std::string path = dir.file("rate.opus");
    ASSERT_TRUE(WriteBytes(path, b));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 0.5);
    EXPECT_NEAR(AnalyseChannel(ReadAll(*source), 2, 0, 48000, 480).frequency, 1000, 1);
}

TEST_F(OpusSource, ChainedLinksWithOtherChannelCountsAllPlay) {
    for (const int second : {1, 2, 6, 8}) {
        Bytes first = ReadBytes(encode(Tone(48000, 2, 1000, 0.5), "first.opus"));
        Bytes next = ReadBytes(encode(Tone(48000, second, 1000, 0.25), "second.opus"));
        // Distinct serials make the two streams separate links of an Ogg chain rather than one
        // stream.
        SetSerial(first, 1);
        SetSerial(next, 2);
        const std::string path = dir.file("chain.opus");
        ASSERT_TRUE(WriteBytes(path, Concat(first, next)));
        auto source = plugin.open(path);
        ASSERT_TRUE(source) << second << " channels";
        EXPECT_DOUBLE_EQ(source->length(), 0.75) << second << " channels";
        const std::vector<double> pcm = ReadAll(*source);
        // Skips 24480 frames, the first link's 24000 plus 480 past the join, so only the second
        // link is measured; the factor 2 counts interleaved stereo samples.
        const std::vector<double> tail(pcm.begin() + 2 * 24480, pcm.end());
        for (int channel = 0; channel < 2; ++channel) {
            // Output stays two channels whatever the second link has: 0.75 s at 48000 Hz is 36000
            // frames.
            EXPECT_NEAR(AnalyseChannel(pcm, 2, channel, 48000).frames, 36000, 2) << second;
            EXPECT_NEAR(AnalyseChannel(tail, 2, channel, 48000).rms, kToneRms, 0.02) << second;
            EXPECT_NEAR(AnalyseChannel(tail, 2, channel, 48000).frequency, 1000, 1) << second;
        }
    }
}

}  // namespace
}  // namespace decoder_tests
