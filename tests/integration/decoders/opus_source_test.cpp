// The Ogg Opus plugin decoding tones encoded by ffmpeg (libopus), through its "pcmsrc"
// record. Opus always decodes at 48 kHz: ffmpeg resamples a 44.1 kHz tone before encoding.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixtures.h"
#include "decoder_harness.h"
#include "ogg_test_support.h"

namespace decoder_tests {
namespace {

using quorvel::fixtures::AnalyseChannel;
using quorvel::fixtures::Codec;
using quorvel::fixtures::ReadBytes;
using quorvel::fixtures::Tone;
using quorvel::fixtures::ToneSpec;
using quorvel::fixtures::WriteBytes;
using namespace ogg;

const double kToneRms = 0.5 / std::sqrt(2.0);

class OpusSource : public DecoderSourceTest {
  protected:
    OpusSource() : DecoderSourceTest("opus") {}

    std::string encode(const ToneSpec& tone, const std::string& name = "tone.opus") {
        const std::string path = Encode(dir, name, Codec::kOpus, tone);
        EXPECT_FALSE(path.empty()) << "ffmpeg could not encode " << name;
        return path;
    }
};

// OpusHead: "OpusHead", version, channels, pre-skip (2 bytes), input rate (4), output gain
// (2, dB in Q7.8), mapping family.
void PutHeader(Bytes& b, std::size_t field, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[FirstPacket(b) + field + i] = static_cast<uint8_t>(value >> (8 * i));
    Reseal(b);
}

struct ToneCase {
    const char* name;
    int fileRate;
    int channels;
    double outputRate;
    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
};

class OpusToneTest : public OpusSource, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(OpusToneTest, KeepsTheInputLengthThePitchAndTheLevel) {
    const ToneCase& c = GetParam();
    SetOutputRate(c.outputRate);
    auto source = plugin.open(encode(Tone(c.fileRate, c.channels, 1000, 0.75)));
    ASSERT_TRUE(source);
    // The encoder's pre-skip is dropped and the last granule position trims the padding:
    // exactly the 36,000 frames at 48 kHz that the input lasts.
    EXPECT_DOUBLE_EQ(source->length(), 0.75);

    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_NEAR(source->position(), 0.75, 1e-9);
    for (int channel = 0; channel < 2; ++channel) {
        const auto stats = AnalyseChannel(pcm, 2, channel, c.outputRate, 480);
        EXPECT_NEAR(stats.frames + 480, 0.75 * c.outputRate, 2) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        EXPECT_NEAR(stats.rms, kToneRms, 0.015) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OpusToneTest,
                         ::testing::Values(ToneCase{"Mono48kNative", 48000, 1, 48000},
                                           ToneCase{"Stereo44kTo44k", 44100, 2, 44100},
                                           ToneCase{"Stereo48kNative", 48000, 2, 48000},
                                           ToneCase{"Surround6ch48kTo44k", 48000, 6, 44100},
                                           ToneCase{"Surround8ch44kTo48k", 44100, 8, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SideCase {
    const char* name;
    std::vector<double> gains;  // per channel of the WAV given to the encoder (WAVE order)
    int loud;                   // the output side the tone must land on
    friend void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }
};

class OpusSideTest : public OpusSource, public ::testing::WithParamInterface<SideCase> {};

TEST_P(OpusSideTest, SurroundChannelLandsOnItsSide) {
    // Mapping family 1 stores 5.1 in Vorbis order; the fold must undo that.
    ToneSpec tone = Tone(48000, 6, 1000, 0.5);
    tone.amplitude = 0.8;
    tone.channelGains = GetParam().gains;
    auto source = plugin.open(encode(tone));
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    const int loud = GetParam().loud;
    EXPECT_GT(AnalyseChannel(pcm, 2, loud, 48000).rms, 0.1);
    EXPECT_LT(AnalyseChannel(pcm, 2, 1 - loud, 48000).rms, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Channels, OpusSideTest,
                         ::testing::Values(SideCase{"FrontRight", {0, 1, 0, 0, 0, 0}, 1},
                                           SideCase{"BackLeft", {0, 0, 0, 0, 1, 0}, 0},
                                           SideCase{"BackRight", {0, 0, 0, 0, 0, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpusSource, SeekLandsOnTheSamplesOfPlayingThrough) {
    // A high tone, so that one frame off differs clearly from the codec's own drift.
    const std::string path = encode(Tone(48000, 2, 4000, 2.0));
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    for (double target : {1.5, 0.1, 1.99, 0.0, 0.7}) {
        source->seek(target);
        EXPECT_DOUBLE_EQ(source->position(), target);
        const std::vector<double> got = ReadAll(*source, 4096);
        double error = 0;
        const auto frame = static_cast<std::size_t>(std::llround(target * 48000));
        EXPECT_EQ(SeekOffset(got, reference, frame, 2048, &error), 0) << "seek to " << target;
        // Opus decodes 80 ms before the target to settle, but its prediction state still
        // differs from playing through for a while (about 0.06 RMS here, against 0.18 for a
        // tone one frame off).
        EXPECT_LT(error, 0.1) << "seek to " << target;
    }
}

TEST_F(OpusSource, HeaderOutputGainIsApplied) {
    const Bytes original = ReadBytes(encode(Tone(48000, 2, 1000, 0.5)));
    for (const auto& [q78, factor] : {std::pair{-1541, 0.5}, std::pair{771, 1.414}}) {
        Bytes b = original;
        PutHeader(b, 16, static_cast<uint16_t>(q78), 2);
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
    Bytes b = ReadBytes(encode(Tone(48000, 2, 1000, 0.5)));
    PutHeader(b, 12, 1, 4);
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
        SetSerial(first, 1);
        SetSerial(next, 2);
        const std::string path = dir.file("chain.opus");
        ASSERT_TRUE(WriteBytes(path, Concat(first, next)));
        auto source = plugin.open(path);
        ASSERT_TRUE(source) << second << " channels";
        EXPECT_DOUBLE_EQ(source->length(), 0.75) << second << " channels";
        const std::vector<double> pcm = ReadAll(*source);
        const std::vector<double> tail(pcm.begin() + 2 * 24480, pcm.end());
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_NEAR(AnalyseChannel(pcm, 2, channel, 48000).frames, 36000, 2) << second;
            EXPECT_NEAR(AnalyseChannel(tail, 2, channel, 48000).rms, kToneRms, 0.02) << second;
            EXPECT_NEAR(AnalyseChannel(tail, 2, channel, 48000).frequency, 1000, 1) << second;
        }
    }
}

TEST_F(OpusSource, RefusesOtherFormats) {
    const std::string flac = dir.file("tone.flac");
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(flac, Tone(44100, 2, 440, 0.3)));
    const std::string mp3 = dir.file("tone.mp3");
    quorvel::fixtures::Mp3Spec mp3Spec;
    mp3Spec.tone = Tone(44100, 2, 440, 0.3);
    ASSERT_TRUE(quorvel::fixtures::WriteMp3Tone(mp3, mp3Spec));
    const std::string vorbis = Encode(dir, "tone.ogg", Codec::kVorbis, Tone(48000, 2, 440, 0.3));
    for (const std::string& path : {flac, mp3, vorbis, dir.file("missing.opus")}) {
        EXPECT_FALSE(plugin.open(path)) << path;
    }
}

enum class Expect { Refused, EndsCleanly };

struct DamageCase {
    const char* name;
    Bytes (*spoil)(Bytes);
    Expect expect;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class OpusDamageTest : public OpusSource, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(OpusDamageTest, IsRefusedOrEndsCleanly) {
    const DamageCase& c = GetParam();
    ToneSpec tone = Tone(48000, 2, 440, 4.0);
    tone.noise = 0.2;
    const std::string path = dir.file("damaged.opus");
    ASSERT_TRUE(WriteBytes(path, c.spoil(ReadBytes(encode(tone)))));
    auto source = plugin.open(path);
    if (c.expect == Expect::Refused) {
        EXPECT_FALSE(source);
        return;
    }
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source, 48000 * 2 * 10);
    EXPECT_LE(pcm.size() / 2, 4 * 48000u + 4096) << "never more than the file's length";
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0) << "the end is reported again";
    source->seek(0.25);
    ReadAll(*source, 48000 * 2 * 10);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpusDamageTest,
    ::testing::Values(
        DamageCase{"CutInTheFirstHeader", [](Bytes b) { return Cut(b, 40); }, Expect::Refused},
        DamageCase{"CutInTheTagsHeader", [](Bytes b) { return Cut(b, PageOffset(b, 2) - 10); },
                   Expect::Refused},
        DamageCase{"CutMidStream", [](Bytes b) { return Cut(b, b.size() / 2); },
                   Expect::EndsCleanly},
        DamageCase{"RandomBytesInTheMiddle", [](Bytes b) { return SpoilMiddle(b, 3000, 11); },
                   Expect::EndsCleanly},
        DamageCase{"RandomBytesAfterTheHeaders",
                   [](Bytes b) {
                       return Concat(Cut(b, PageOffset(b, 2)),
                                     quorvel::fixtures::RandomBytes(30000, 3));
                   },
                   Expect::Refused},
        DamageCase{"ZeroChannels",
                   [](Bytes b) {
                       PutHeader(b, 9, 0, 1);
                       return b;
                   },
                   Expect::Refused},
        DamageCase{"NineChannelsWithoutAMappingTable",
                   [](Bytes b) {
                       PutHeader(b, 9, 9, 1);
                       return b;
                   },
                   Expect::Refused},
        DamageCase{"NineChannelsInMappingFamilyOne",
                   [](Bytes b) {
                       PutHeader(b, 9, 9, 1);
                       PutHeader(b, 18, 1, 1);
                       return b;
                   },
                   Expect::Refused},
        DamageCase{"LongestPreSkip",
                   [](Bytes b) {
                       PutHeader(b, 10, 0xffff, 2);
                       return b;
                   },
                   Expect::EndsCleanly}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
