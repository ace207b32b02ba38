// The WavPack plugin decoding files written by ffmpeg and by the `wavpack` tool (lossless,
// float, hybrid with and without its correction file), through its "pcmsrc" record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "audio_fixtures.h"
#include "decoder_harness.h"
#include "damage_bytes.h"
#include "lossless_test_support.h"

namespace decoder_tests {
namespace {

using quorvel::fixtures::AnalyseChannel;
using quorvel::fixtures::Codec;
using quorvel::fixtures::ReadBytes;
using quorvel::fixtures::TempDir;
using quorvel::fixtures::Tone;
using quorvel::fixtures::ToneSpec;
using quorvel::fixtures::WriteBytes;
using namespace lossless;

// The `wavpack` tool compressing `source` to `path` with `options`; the test folder's
// paths hold no quotes.
bool RunWavpack(const std::string& options, const std::string& source, const std::string& path) {
    const std::string command =
        "wavpack -q -y " + options + " '" + source + "' -o '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

enum class Writer {
    kFfmpeg,           // lossless, by ffmpeg's encoder
    kTool,             // lossless, by the `wavpack` tool from a PCM WAV
    kToolFloat,        // lossless, by the tool from a float WAV
    kToolHybrid,       // hybrid at 256 kbit/s with its correction file beside it
    kToolHybridAlone,  // the same with the correction file removed
};

std::string Write(const TempDir& dir, Writer writer, const ToneSpec& tone) {
    if (writer == Writer::kFfmpeg) return Encode(dir, "tone.wv", Codec::kWavPack, tone);
    const std::string path = dir.file("tone.wv");
    std::string source = dir.file("source.wav");
    if (writer == Writer::kToolFloat) {
        source = Encode(dir, "source.wav", Codec::kWavFloat, tone);
        if (source.empty()) return {};
    } else if (!quorvel::fixtures::WriteWavTone(source, tone)) {
        return {};
    }
    const bool hybrid = writer == Writer::kToolHybrid || writer == Writer::kToolHybridAlone;
    if (!RunWavpack(hybrid ? "-b256 -c" : "", source, path)) return {};
    if (hybrid && !std::filesystem::exists(path + "c")) return {};
    if (writer == Writer::kToolHybridAlone) std::filesystem::remove(path + "c");
    return path;
}

class WavpackSource : public DecoderSourceTest {
  protected:
    WavpackSource() : DecoderSourceTest("wavpack") {}

    std::string write(Writer writer, const ToneSpec& tone) {
        const std::string path = Write(dir, writer, tone);
        EXPECT_FALSE(path.empty()) << "could not write the WavPack file";
        return path;
    }
};

struct LosslessCase {
    const char* name;
    Writer writer;
    int bits;
    int channels;
    friend void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }
};

class WavpackLosslessTest : public WavpackSource,
                            public ::testing::WithParamInterface<LosslessCase> {};

TEST_P(WavpackLosslessTest, DeliversTheSamplesExactlyWithTheExactLength) {
    const LosslessCase& c = GetParam();
    ToneSpec tone = Tone(44100, c.channels, 440, 0.4);
    tone.bits = c.bits;
    tone.amplitude = 0.9;
    tone.noise = 0.05;  // so that the lowest bits matter
    SetOutputRate(44100);
    auto source = plugin.open(write(c.writer, tone));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->channelCount(), 2);
    EXPECT_DOUBLE_EQ(source->length(), 17640 / 44100.0);
    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_DOUBLE_EQ(source->position(), 17640 / 44100.0);
    ExpectExactTone(pcm, tone);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavpackLosslessTest,
    ::testing::Values(LosslessCase{"Ffmpeg16Stereo", Writer::kFfmpeg, 16, 2},
                      LosslessCase{"Ffmpeg16Mono", Writer::kFfmpeg, 16, 1},
                      LosslessCase{"Ffmpeg24Stereo", Writer::kFfmpeg, 24, 2},
                      LosslessCase{"Ffmpeg32Stereo", Writer::kFfmpeg, 32, 2},
                      LosslessCase{"Tool16Stereo", Writer::kTool, 16, 2},
                      LosslessCase{"Tool24Mono", Writer::kTool, 24, 1},
                      LosslessCase{"Tool32Stereo", Writer::kTool, 32, 2},
                      LosslessCase{"ToolFloatOf16", Writer::kToolFloat, 16, 2},
                      LosslessCase{"ToolFloatOf24", Writer::kToolFloat, 24, 1},
                      LosslessCase{"HybridWithCorrection16", Writer::kToolHybrid, 16, 2},
                      LosslessCase{"HybridWithCorrection24", Writer::kToolHybrid, 24, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct HybridCase {
    const char* name;
    Writer writer;
    Codec codec;  // for ffmpeg's fixture: the tool's hybrid mode without a correction file
    friend void PrintTo(const HybridCase& c, std::ostream* os) { *os << c.name; }
};

class WavpackHybridTest : public WavpackSource, public ::testing::WithParamInterface<HybridCase> {};

TEST_P(WavpackHybridTest, LossyFilePlaysAtItsPitchLevelAndLength) {
    const HybridCase& c = GetParam();
    const ToneSpec tone = Tone(44100, 2, 1000, 1.0);
    const std::string path =
        c.writer == Writer::kFfmpeg ? Encode(dir, "tone.wv", c.codec, tone) : write(c.writer, tone);
    ASSERT_FALSE(path.empty());
    SetOutputRate(44100);
    auto native = plugin.open(path);
    ASSERT_TRUE(native);
    EXPECT_DOUBLE_EQ(native->length(), 1.0);
    const std::vector<double> pcm = ReadAll(*native);
    const std::vector<double> exact = quorvel::fixtures::ToneSamples(tone);
    double worst = 0;
    for (std::size_t i = 0; i < exact.size(); ++i)
        worst = std::max(worst, std::abs(pcm[i] - exact[i]));
    EXPECT_GT(worst, 0.0) << "without its correction the file is lossy";
    EXPECT_LT(worst, 0.01);

    SetOutputRate(48000);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    const std::vector<double> resampled = ReadAll(*source);
    EXPECT_NEAR(source->position(), 1.0, 1e-9);
    for (int channel = 0; channel < 2; ++channel) {
        const auto stats = AnalyseChannel(resampled, 2, channel, 48000);
        EXPECT_NEAR(stats.frames, 48000, 2) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.01) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavpackHybridTest,
    ::testing::Values(HybridCase{"Fixture", Writer::kFfmpeg, Codec::kWavPackHybrid},
                      HybridCase{"CorrectionFileRemoved", Writer::kToolHybridAlone,
                                 Codec::kWavPackHybrid}),
    [](const auto& info) { return std::string(info.param.name); });

struct FoldCase {
    const char* name;
    int channels;
    int soundingChannel;
    bool left;
    bool right;
    friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
};

class WavpackFoldTest : public WavpackSource, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(WavpackFoldTest, ChannelsFoldToTheSidesOfTheirSpeakers) {
    const FoldCase& c = GetParam();
    ToneSpec tone = Tone(48000, c.channels, 1000, 0.5);
    tone.amplitude = 0.8;
    tone.channelGains.assign(static_cast<std::size_t>(c.channels), 0.0);
    tone.channelGains[static_cast<std::size_t>(c.soundingChannel)] = 1.0;
    SetOutputRate(48000);
    auto source = plugin.open(write(Writer::kFfmpeg, tone));
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    const auto left = AnalyseChannel(pcm, 2, 0, 48000);
    const auto right = AnalyseChannel(pcm, 2, 1, 48000);
    EXPECT_EQ(left.rms > 0.05, c.left) << left.rms;
    EXPECT_EQ(right.rms > 0.05, c.right) << right.rms;
    EXPECT_EQ(left.peak == 0.0, !c.left);
    EXPECT_EQ(right.peak == 0.0, !c.right);
}

INSTANTIATE_TEST_SUITE_P(Speakers, WavpackFoldTest,
                         ::testing::Values(FoldCase{"BackLeft", 6, 4, true, false},
                                           FoldCase{"BackRight", 6, 5, false, true},
                                           FoldCase{"Centre", 6, 2, true, true},
                                           FoldCase{"FrontRight", 6, 1, false, true},
                                           // ffmpeg's mask for three channels is 2.1: the
                                           // third is the LFE, not WAVE order's centre.
                                           FoldCase{"ThreeLfeDropped", 3, 2, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SeekCase {
    const char* name;
    Writer writer;
    int bits;
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

class WavpackSeekTest : public WavpackSource, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(WavpackSeekTest, SeekLandsOnTheSameSamplesAsPlayingThrough) {
    const SeekCase& c = GetParam();
    ToneSpec tone = Tone(44100, 2, 997, 2.0);
    tone.bits = c.bits;
    tone.noise = 0.1;
    SetOutputRate(44100);
    const std::string path = write(c.writer, tone);
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    ExpectSeeksExact(*source, reference, 44100, {1.23, 0.25, 1.99, 0.0, 1.0});
}

INSTANTIATE_TEST_SUITE_P(Files, WavpackSeekTest,
                         ::testing::Values(SeekCase{"Ffmpeg16", Writer::kFfmpeg, 16},
                                           SeekCase{"Tool24", Writer::kTool, 24},
                                           SeekCase{"Float", Writer::kToolFloat, 16},
                                           SeekCase{"HybridAlone", Writer::kToolHybridAlone, 16},
                                           SeekCase{"HybridWithCorrection", Writer::kToolHybrid,
                                                    16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavpackSource, SeekPastTheDataOfATruncatedFileEndsAndAnEarlierSeekPlaysExactly) {
    ToneSpec tone = Tone(44100, 2, 997, 2.0);
    tone.noise = 0.1;
    SetOutputRate(44100);
    const std::string path = write(Writer::kTool, tone);
    auto whole = plugin.open(path);
    ASSERT_TRUE(whole);
    const std::vector<double> reference = ReadAll(*whole);

    const Bytes bytes = ReadBytes(path);
    ASSERT_TRUE(WriteBytes(path, Cut(bytes, bytes.size() / 3)));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 2.0) << "the header still says two seconds";
    source->seek(1.8);
    ReadAll(*source);  // nothing, or what the library finds before giving up
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
    ExpectSeeksExact(*source, reference, 44100, {0.1, 0.3});
}

TEST_F(WavpackSource, FilesOfOtherPluginsAreRefused) {
    const ToneSpec tone = Tone(44100, 2, 440, 0.5);
    const std::string flac = dir.file("tone.flac");
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(flac, tone));
    quorvel::fixtures::Mp3Spec mp3Spec;
    mp3Spec.tone = tone;
    const std::string mp3 = dir.file("tone.mp3");
    ASSERT_TRUE(quorvel::fixtures::WriteMp3Tone(mp3, mp3Spec));
    for (const std::string& path :
         {flac, mp3, Encode(dir, "tone.ogg", Codec::kVorbis, tone),
          Encode(dir, "tone.wav", Codec::kWav, tone), Encode(dir, "tone.aiff", Codec::kAiff, tone),
          Encode(dir, "tone.m4a", Codec::kAlac, tone)}) {
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(plugin.open(path)) << path;
    }
    EXPECT_FALSE(plugin.open(dir.file("missing.wv")));
    EXPECT_FALSE(plugin.open(dir.path()));
}

// Fields of the first block header: the total length (32 bits at 12, its top 8 bits at 11).
constexpr std::size_t kTotalLowField = 12;
constexpr std::size_t kTotalHighField = 11;

Bytes WavpackBytes(const TempDir& dir) {
    const std::string path = Encode(dir, "good.wv", Codec::kWavPack, Tone(44100, 2, 440, 1.0));
    EXPECT_FALSE(path.empty());
    return ReadBytes(path);
}

struct DamageCase {
    const char* name;
    std::function<Bytes(const TempDir&)> make;
    bool refused;
    double maxSeconds;  // what a file that opens may declare
    double maxDelivered;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class WavpackDamageTest : public WavpackSource, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(WavpackDamageTest, IsRefusedOrEndsTheStreamCleanly) {
    const DamageCase& c = GetParam();
    const std::string path = dir.file("damaged.wv");
    ASSERT_TRUE(WriteBytes(path, c.make(dir)));
    auto source = plugin.open(path);
    if (c.refused) {
        EXPECT_FALSE(source);
        return;
    }
    ASSERT_TRUE(source);
    const std::size_t frames = ExpectEndsCleanly(*source, c.maxSeconds);
    EXPECT_LE(frames, c.maxDelivered * 48000 + 2048);
}

const DamageCase kDamageCases[] = {
    {"TruncatedMidData",
     [](const TempDir& d) {
         const Bytes b = WavpackBytes(d);
         return Cut(b, b.size() / 2);
     },
     false, 1.0, 0.75},
    {"RandomBytesInTheMiddle", [](const TempDir& d) { return SpoilMiddle(WavpackBytes(d), 4000); },
     false, 1.0, 1.0},
    {"LengthBeyondTheData",
     [](const TempDir& d) { return WithLe(WavpackBytes(d), kTotalLowField, 0x00ffffff, 4); }, false,
     0x00ffffff / 44100.0, 1.0},
    // The library reads the length from the last block then.
    {"LengthUnknownInTheFirstBlock",
     [](const TempDir& d) {
         return WithLe(WithLe(WavpackBytes(d), kTotalLowField, 0xffffffff, 4), kTotalHighField,
                       0xff, 1);
     },
     false, 1.0, 1.0},
    {"LengthOfYears",
     [](const TempDir& d) { return WithLe(WavpackBytes(d), kTotalHighField, 0xf0, 1); }, true, 0,
     0},
    {"FirstBlockHeaderOnly", [](const TempDir& d) { return Cut(WavpackBytes(d), 32); }, true, 0, 0},
    {"SignatureBeforeRandomBytes",
     [](const TempDir&) {
         Bytes b = {'w', 'v', 'p', 'k'};
         const Bytes noise = quorvel::fixtures::RandomBytes(65536, 11);
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
     },
     true, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, WavpackDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
