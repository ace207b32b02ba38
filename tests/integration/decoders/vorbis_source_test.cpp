// The Ogg Vorbis plugin decoding tones encoded by ffmpeg (libvorbis), through its "pcmsrc"
// record.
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

class VorbisSource : public DecoderSourceTest {
  protected:
    VorbisSource() : DecoderSourceTest("vorbis") {}

    std::string encode(const ToneSpec& tone, const std::string& name = "tone.ogg") {
        const std::string path = Encode(dir, name, Codec::kVorbis, tone);
        EXPECT_FALSE(path.empty()) << "ffmpeg could not encode " << name;
        return path;
    }
};

struct ToneCase {
    const char* name;
    int fileRate;
    int channels;
    double outputRate;
    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
};

class VorbisToneTest : public VorbisSource, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(VorbisToneTest, KeepsTheExactLengthThePitchAndTheLevel) {
    const ToneCase& c = GetParam();
    const ToneSpec tone = Tone(c.fileRate, c.channels, 1000, 0.75);
    SetOutputRate(c.outputRate);
    auto source = plugin.open(encode(tone));
    ASSERT_TRUE(source);
    // The last page's granule position trims the final packet to the frames written.
    EXPECT_DOUBLE_EQ(source->length(), 0.75);

    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_NEAR(source->position(), 0.75, 1e-9);
    for (int channel = 0; channel < 2; ++channel) {
        const auto stats = AnalyseChannel(pcm, 2, channel, c.outputRate, 64);
        EXPECT_NEAR(stats.frames + 64, 0.75 * c.outputRate, 2) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.01) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, VorbisToneTest,
                         ::testing::Values(ToneCase{"Mono44kTo48k", 44100, 1, 48000},
                                           ToneCase{"Stereo44kNative", 44100, 2, 44100},
                                           ToneCase{"Stereo48kTo44k", 48000, 2, 44100},
                                           ToneCase{"Surround6ch48kNative", 48000, 6, 48000},
                                           ToneCase{"Surround8ch44kTo48k", 44100, 8, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SideCase {
    const char* name;
    std::vector<double> gains;  // per channel of the WAV given to the encoder (WAVE order)
    int loud;                   // the output side the tone must land on
    friend void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }
};

class VorbisSideTest : public VorbisSource, public ::testing::WithParamInterface<SideCase> {};

TEST_P(VorbisSideTest, SurroundChannelLandsOnItsSide) {
    // libvorbis stores 5.1 in Vorbis order (front left, centre, front right, back left, back
    // right, LFE); the fold must undo that, not take the WAVE order.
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

INSTANTIATE_TEST_SUITE_P(Channels, VorbisSideTest,
                         ::testing::Values(SideCase{"FrontRight", {0, 1, 0, 0, 0, 0}, 1},
                                           SideCase{"BackLeft", {0, 0, 0, 0, 1, 0}, 0},
                                           SideCase{"BackRight", {0, 0, 0, 0, 0, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VorbisSource, SeekLandsOnTheSamplesOfPlayingThrough) {
    const std::string path = encode(Tone(44100, 2, 997, 2.0));
    SetOutputRate(44100);
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    for (double target : {1.5, 0.1, 1.99, 0.0, 0.7}) {
        source->seek(target);
        const std::vector<double> got = ReadAll(*source, 4096);
        double error = 0;
        const auto frame = static_cast<std::size_t>(std::llround(target * 44100));
        EXPECT_EQ(SeekOffset(got, reference, frame, 2048, &error), 0) << "seek to " << target;
        EXPECT_LT(error, 1e-4) << "seek to " << target;
    }
}

TEST_F(VorbisSource, ChainedFilePlaysUpToTheFirstLinkWithAnotherLayout) {
    struct Chain {
        const char* name;
        int secondRate;
        int secondChannels;
        double length;  // seconds that play
    };
    for (const Chain& c : {Chain{"same layout", 44100, 2, 0.75}, Chain{"other rate", 48000, 2, 0.5},
                           Chain{"other channels", 44100, 1, 0.5}}) {
        Bytes first = ReadBytes(encode(Tone(44100, 2, 1000, 0.5), "first.ogg"));
        Bytes second =
            ReadBytes(encode(Tone(c.secondRate, c.secondChannels, 1000, 0.25), "second.ogg"));
        SetSerial(first, 1);
        SetSerial(second, 2);
        const std::string path = dir.file("chain.ogg");
        ASSERT_TRUE(WriteBytes(path, Concat(first, second)));
        SetOutputRate(44100);
        auto source = plugin.open(path);
        ASSERT_TRUE(source) << c.name;
        EXPECT_DOUBLE_EQ(source->length(), c.length) << c.name;
        const std::vector<double> pcm = ReadAll(*source);
        EXPECT_NEAR(AnalyseChannel(pcm, 2, 0, 44100).frames, c.length * 44100, 2) << c.name;
        EXPECT_NEAR(AnalyseChannel(pcm, 2, 1, 44100, 64).frequency, 1000, 1) << c.name;
    }
}

TEST_F(VorbisSource, RefusesOtherFormats) {
    const std::string flac = dir.file("tone.flac");
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(flac, Tone(44100, 2, 440, 0.3)));
    const std::string mp3 = dir.file("tone.mp3");
    quorvel::fixtures::Mp3Spec mp3Spec;
    mp3Spec.tone = Tone(44100, 2, 440, 0.3);
    ASSERT_TRUE(quorvel::fixtures::WriteMp3Tone(mp3, mp3Spec));
    const std::string opus = Encode(dir, "tone.opus", Codec::kOpus, Tone(48000, 2, 440, 0.3));
    for (const std::string& path : {flac, mp3, opus, dir.file("missing.ogg")}) {
        EXPECT_FALSE(plugin.open(path)) << path;
    }
}

TEST_F(VorbisSource, OpensAFileBehindAnId3v2Tag) {
    const std::string path = encode(Tone(44100, 2, 440, 0.5));
    ASSERT_TRUE(quorvel::fixtures::PrependId3v2(path, 3000));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 0.5);
    EXPECT_NEAR(AnalyseChannel(ReadAll(*source), 2, 0, 48000, 64).frequency, 440, 1);
}

enum class Expect { Refused, EndsCleanly };

struct DamageCase {
    const char* name;
    Bytes (*spoil)(Bytes);
    Expect expect;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

// Identification header: "\x01vorbis", version (4 bytes), channels (1), rate (4 bytes).
Bytes WithChannels(Bytes b, uint8_t channels) {
    b[FirstPacket(b) + 11] = channels;
    Reseal(b);
    return b;
}

Bytes WithRate(Bytes b, uint32_t rate) {
    for (int i = 0; i < 4; ++i) b[FirstPacket(b) + 12 + i] = static_cast<uint8_t>(rate >> (8 * i));
    Reseal(b);
    return b;
}

class VorbisDamageTest : public VorbisSource, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(VorbisDamageTest, IsRefusedOrEndsCleanly) {
    const DamageCase& c = GetParam();
    // Long and noisy enough for a dozen audio pages after the two header pages.
    ToneSpec tone = Tone(44100, 2, 440, 4.0);
    tone.noise = 0.2;
    const Bytes good = ReadBytes(encode(tone));
    const std::string path = dir.file("damaged.ogg");
    ASSERT_TRUE(WriteBytes(path, c.spoil(good)));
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
    Files, VorbisDamageTest,
    ::testing::Values(
        DamageCase{"CutInTheFirstHeader", [](Bytes b) { return Cut(b, 40); }, Expect::Refused},
        DamageCase{"CutInTheSetupHeader", [](Bytes b) { return Cut(b, PageOffset(b, 2) - 100); },
                   Expect::Refused},
        DamageCase{"CutMidStream", [](Bytes b) { return Cut(b, b.size() / 2); },
                   Expect::EndsCleanly},
        DamageCase{"RandomBytesInTheMiddle", [](Bytes b) { return SpoilMiddle(b, 3000, 11); },
                   Expect::EndsCleanly},
        // No page carries a length: nothing to play.
        DamageCase{"RandomBytesAfterTheHeaders",
                   [](Bytes b) {
                       return Concat(Cut(b, PageOffset(b, 2)),
                                     quorvel::fixtures::RandomBytes(30000, 3));
                   },
                   Expect::Refused},
        DamageCase{"ZeroChannels", [](Bytes b) { return WithChannels(b, 0); }, Expect::Refused},
        DamageCase{"NineChannels", [](Bytes b) { return WithChannels(b, 9); }, Expect::Refused},
        DamageCase{"RateOfOneHertz", [](Bytes b) { return WithRate(b, 1); }, Expect::Refused},
        DamageCase{"RateBeyondAnyConverter", [](Bytes b) { return WithRate(b, 4000000); },
                   Expect::Refused},
        DamageCase{"CapturePatternOnly", [](Bytes b) { return Cut(b, FirstPacket(b) + 7); },
                   Expect::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
