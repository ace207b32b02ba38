// The sndfile plugin decoding WAV, AIFF and Wave64 files written by ffmpeg and by the
// fixtures' own WAV writer, through its "pcmsrc" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

class SndfileSource : public DecoderSourceTest {
  protected:
    SndfileSource() : DecoderSourceTest("sndfile") {}
};

enum class Writer { kFfmpeg, kOwnWav, kOwnWavBehindId3, kOwnRf64, kOwnBw64 };

// The fixtures' plain WAV rewritten as RF64 (sizes in a "ds64" chunk, 32-bit sizes all ones)
// under `signature` ("RF64", or "BW64" as broadcast files name it).
Bytes AsRf64(const Bytes& wav, const char* signature) {
    const std::size_t fmtStart = 12, dataStart = 36;
    const uint64_t dataSize = wav.size() - dataStart - 8;
    const uint16_t blockAlign = static_cast<uint16_t>(wav[32] | wav[33] << 8);
    Bytes out(signature, signature + 4);
    out.insert(out.end(), {0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'd', 's', '6', '4'});
    const auto put = [&out](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(28, 4);
    put(4 + (8 + 28) + (dataStart - fmtStart) + 8 + dataSize, 8);  // RIFF size
    put(dataSize, 8);
    put(dataSize / blockAlign, 8);  // frames
    put(0, 4);                      // no table
    out.insert(out.end(), wav.begin() + fmtStart, wav.begin() + dataStart);
    out.insert(out.end(), {'d', 'a', 't', 'a', 0xff, 0xff, 0xff, 0xff});
    out.insert(out.end(), wav.begin() + dataStart + 8, wav.end());
    return out;
}

struct LosslessCase {
    const char* name;
    Writer writer;
    Codec codec;
    int bits;
    int channels;
    friend void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }
};

std::string Write(const TempDir& dir, const LosslessCase& c, const ToneSpec& tone) {
    if (c.writer == Writer::kFfmpeg) return Encode(dir, "tone.bin", c.codec, tone);
    const std::string path = dir.file("tone.wav");
    if (!quorvel::fixtures::WriteWavTone(path, tone)) return {};
    if (c.writer == Writer::kOwnWavBehindId3 && !quorvel::fixtures::PrependId3v2(path, 300)) {
        return {};
    }
    if (c.writer == Writer::kOwnRf64 || c.writer == Writer::kOwnBw64) {
        const Bytes rf64 = AsRf64(ReadBytes(path), c.writer == Writer::kOwnRf64 ? "RF64" : "BW64");
        if (!WriteBytes(path, rf64)) return {};
    }
    return path;
}

class SndfileLosslessTest : public SndfileSource,
                            public ::testing::WithParamInterface<LosslessCase> {};

TEST_P(SndfileLosslessTest, DeliversTheSamplesExactlyWithTheExactLength) {
    const LosslessCase& c = GetParam();
    ToneSpec tone = Tone(44100, c.channels, 440, 0.4);
    tone.bits = c.bits;
    tone.amplitude = 0.9;
    tone.noise = 0.05;  // so that the lowest bits matter
    const std::string path = Write(dir, c, tone);
    ASSERT_FALSE(path.empty()) << "could not write " << c.name;
    SetOutputRate(44100);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->channelCount(), 2);
    EXPECT_DOUBLE_EQ(source->length(), 17640 / 44100.0);
    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_DOUBLE_EQ(source->position(), 17640 / 44100.0);
    ExpectExactTone(pcm, tone);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SndfileLosslessTest,
    ::testing::Values(LosslessCase{"Wav16Stereo", Writer::kFfmpeg, Codec::kWav, 16, 2},
                      LosslessCase{"Wav16Mono", Writer::kFfmpeg, Codec::kWav, 16, 1},
                      LosslessCase{"WavExtensible24", Writer::kFfmpeg, Codec::kWav, 24, 2},
                      LosslessCase{"WavExtensible32", Writer::kFfmpeg, Codec::kWav, 32, 2},
                      LosslessCase{"WavFloatOf16", Writer::kFfmpeg, Codec::kWavFloat, 16, 2},
                      LosslessCase{"WavFloatOf24", Writer::kFfmpeg, Codec::kWavFloat, 24, 1},
                      LosslessCase{"Aiff16", Writer::kFfmpeg, Codec::kAiff, 16, 2},
                      LosslessCase{"Aiff24", Writer::kFfmpeg, Codec::kAiff, 24, 2},
                      LosslessCase{"Aiff32", Writer::kFfmpeg, Codec::kAiff, 32, 1},
                      LosslessCase{"W64_16", Writer::kFfmpeg, Codec::kW64, 16, 2},
                      LosslessCase{"W64_24", Writer::kFfmpeg, Codec::kW64, 24, 2},
                      LosslessCase{"W64_32", Writer::kFfmpeg, Codec::kW64, 32, 2},
                      LosslessCase{"PlainWav24", Writer::kOwnWav, Codec::kWav, 24, 2},
                      LosslessCase{"PlainWav32", Writer::kOwnWav, Codec::kWav, 32, 1},
                      LosslessCase{"WavBehindId3v2", Writer::kOwnWavBehindId3, Codec::kWav, 16, 2},
                      LosslessCase{"Rf64_24", Writer::kOwnRf64, Codec::kWav, 24, 2},
                      LosslessCase{"Bw64_16", Writer::kOwnBw64, Codec::kWav, 16, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SndfileSource, ResampledToneKeepsPitchAndLevel) {
    const ToneSpec tone = Tone(44100, 2, 1000, 1.0);
    SetOutputRate(48000);
    auto source = plugin.open(Encode(dir, "tone.aiff", Codec::kAiff, tone));
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 1.0);
    const std::vector<double> pcm = ReadAll(*source);
    for (int channel = 0; channel < 2; ++channel) {
        const auto stats = AnalyseChannel(pcm, 2, channel, 48000);
        EXPECT_NEAR(stats.frames, 48000, 2) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), 0.01) << "channel " << channel;
    }
}

struct FoldCase {
    const char* name;
    Writer writer;  // ffmpeg writes a channel mask (extensible), the own writer none
    int channels;
    int soundingChannel;
    bool left;
    bool right;
    friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
};

class SndfileFoldTest : public SndfileSource, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(SndfileFoldTest, ChannelsFoldToTheSidesOfTheirSpeakers) {
    const FoldCase& c = GetParam();
    ToneSpec tone = Tone(48000, c.channels, 1000, 0.5);
    tone.amplitude = 0.8;
    tone.channelGains.assign(static_cast<std::size_t>(c.channels), 0.0);
    tone.channelGains[static_cast<std::size_t>(c.soundingChannel)] = 1.0;
    const LosslessCase write{c.name, c.writer, Codec::kWav, 16, c.channels};
    SetOutputRate(48000);
    auto source = plugin.open(Write(dir, write, tone));
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    const double left = AnalyseChannel(pcm, 2, 0, 48000).rms;
    const double right = AnalyseChannel(pcm, 2, 1, 48000).rms;
    EXPECT_EQ(left > 0.05, c.left) << left;
    EXPECT_EQ(right > 0.05, c.right) << right;
    if (c.left && c.right) {
        EXPECT_NEAR(left, right, 1e-9);
    }
    if (!c.left) {
        EXPECT_EQ(AnalyseChannel(pcm, 2, 0, 48000).peak, 0.0);
    }
    if (!c.right) {
        EXPECT_EQ(AnalyseChannel(pcm, 2, 1, 48000).peak, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speakers, SndfileFoldTest,
    ::testing::Values(FoldCase{"MaskedBackLeft", Writer::kFfmpeg, 6, 4, true, false},
                      FoldCase{"MaskedBackRight", Writer::kFfmpeg, 6, 5, false, true},
                      FoldCase{"MaskedCentre", Writer::kFfmpeg, 6, 2, true, true},
                      FoldCase{"MaskedLfeDropped", Writer::kFfmpeg, 6, 3, false, false},
                      // ffmpeg calls three channels 2.1: the third is the LFE by its mask,
                      // the centre in WAVE order without one.
                      FoldCase{"ThreeMaskedLfeDropped", Writer::kFfmpeg, 3, 2, false, false},
                      FoldCase{"ThreeUnmaskedCentre", Writer::kOwnWav, 3, 2, true, true},
                      FoldCase{"UnmaskedFrontRight", Writer::kOwnWav, 6, 1, false, true},
                      FoldCase{"UnmaskedBackLeft", Writer::kOwnWav, 6, 4, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeekCase {
    const char* name;
    Codec codec;
    int bits;
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

class SndfileSeekTest : public SndfileSource, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SndfileSeekTest, SeekLandsOnTheSameSamplesAsPlayingThrough) {
    const SeekCase& c = GetParam();
    ToneSpec tone = Tone(44100, 2, 997, 2.0);
    tone.bits = c.bits;
    tone.noise = 0.1;
    SetOutputRate(44100);
    const std::string path = Encode(dir, "tone.bin", c.codec, tone);
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    // Frames 54243, 11025, 87759 (near the end) and 0.
    ExpectSeeksExact(*source, reference, 44100, {1.23, 0.25, 1.99, 0.0});
}

INSTANTIATE_TEST_SUITE_P(Formats, SndfileSeekTest,
                         ::testing::Values(SeekCase{"Wav24", Codec::kWav, 24},
                                           SeekCase{"WavFloat", Codec::kWavFloat, 16},
                                           SeekCase{"Aiff16", Codec::kAiff, 16},
                                           SeekCase{"W64_32", Codec::kW64, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SndfileSource, FilesOfOtherPluginsAreRefused) {
    // libsndfile itself would decode FLAC, Ogg and MP3.
    const ToneSpec tone = Tone(44100, 2, 440, 0.5);
    const std::string flac = dir.file("tone.flac");
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(flac, tone));
    quorvel::fixtures::Mp3Spec mp3Spec;
    mp3Spec.tone = tone;
    const std::string mp3 = dir.file("tone.mp3");
    ASSERT_TRUE(quorvel::fixtures::WriteMp3Tone(mp3, mp3Spec));
    for (const std::string& path : {flac, mp3, Encode(dir, "tone.ogg", Codec::kVorbis, tone),
                                    Encode(dir, "tone.opus", Codec::kOpus, tone),
                                    Encode(dir, "tone.wv", Codec::kWavPack, tone)}) {
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(plugin.open(path)) << path;
    }
    EXPECT_FALSE(plugin.open(dir.file("missing.wav")));
    EXPECT_FALSE(plugin.open(dir.path()));
}

// Offsets in the WAV the fixtures write: a 16-byte "fmt " chunk, then "data".
constexpr std::size_t kChannelsField = 22;
constexpr std::size_t kRateField = 24;
constexpr std::size_t kBlockAlignField = 32;
constexpr std::size_t kDataSizeField = 40;
constexpr std::size_t kDataStart = 44;

Bytes WavBytes(const TempDir& dir) {
    const std::string path = dir.file("good.wav");
    EXPECT_TRUE(quorvel::fixtures::WriteWavTone(path, Tone(44100, 2, 440, 1.0)));
    return ReadBytes(path);
}

Bytes AiffBytes(const TempDir& dir) {
    const std::string path = Encode(dir, "good.aiff", Codec::kAiff, Tone(44100, 2, 440, 1.0));
    EXPECT_FALSE(path.empty());
    return ReadBytes(path);
}

// The AIFF with the big-endian `value` written over `size` bytes at `offset` after the
// first chunk named `id`.
Bytes WithAiffField(Bytes bytes, const char* id, std::size_t offset, uint32_t value, int size) {
    const auto chunk = std::search(bytes.begin(), bytes.end(), id, id + 4);
    EXPECT_NE(chunk, bytes.end()) << id;
    const auto at = static_cast<std::size_t>(chunk - bytes.begin()) + offset;
    for (int i = 0; i < size && at + i < bytes.size(); ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
    return bytes;
}

struct DamageCase {
    const char* name;
    std::function<Bytes(const TempDir&)> make;
    bool refused;
    double maxSeconds;  // what a file that opens may declare and deliver
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class SndfileDamageTest : public SndfileSource, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SndfileDamageTest, IsRefusedOrEndsTheStreamCleanly) {
    const DamageCase& c = GetParam();
    const std::string path = dir.file("damaged.bin");
    ASSERT_TRUE(WriteBytes(path, c.make(dir)));
    auto source = plugin.open(path);
    if (c.refused) {
        EXPECT_FALSE(source);
        return;
    }
    ASSERT_TRUE(source);
    ExpectEndsCleanly(*source, c.maxSeconds);
}

const DamageCase kDamageCases[] = {
    {"DataSizeBeyondTheFile",
     [](const TempDir& d) { return WithLe(WavBytes(d), kDataSizeField, 0x7ffffff0, 4); }, false,
     1.0},
    {"RiffAndDataSizesAtMaximum",
     [](const TempDir& d) {
         return WithLe(WithLe(WavBytes(d), 4, 0xffffffff, 4), kDataSizeField, 0xffffffff, 4);
     },
     false, 1.0},
    {"TruncatedMidData",
     [](const TempDir& d) {
         const Bytes b = WavBytes(d);
         return Cut(b, kDataStart + (b.size() - kDataStart) / 2 + 3);
     },
     false, 0.51},
    {"RandomBytesInTheMiddle", [](const TempDir& d) { return SpoilMiddle(WavBytes(d), 4000); },
     false, 1.0},
    {"AiffSizesBeyondTheFile",
     [](const TempDir& d) {
         // COMM's frame count and SSND's chunk size.
         return WithAiffField(WithAiffField(AiffBytes(d), "COMM", 10, 0x7ffffff0, 4), "SSND", 4,
                              0x7ffffff0, 4);
     },
     false, 1.0},
    {"AiffNoChannels",
     [](const TempDir& d) { return WithAiffField(AiffBytes(d), "COMM", 8, 0, 2); }, true, 0},
    {"AiffTruncatedMidData",
     [](const TempDir& d) {
         const Bytes b = AiffBytes(d);
         return Cut(b, b.size() / 2 + 1);
     },
     false, 0.51},
    {"AiffRandomBytesInTheMiddle", [](const TempDir& d) { return SpoilMiddle(AiffBytes(d), 4000); },
     false, 1.0},
    {"ZeroChannels", [](const TempDir& d) { return WithLe(WavBytes(d), kChannelsField, 0, 2); },
     true, 0},
    {"ThousandChannels",
     [](const TempDir& d) {
         return WithLe(WithLe(WavBytes(d), kChannelsField, 1000, 2), kBlockAlignField, 2000, 2);
     },
     true, 0},
    {"NineChannels",
     [](const TempDir& d) {
         return WithLe(WithLe(WavBytes(d), kChannelsField, 9, 2), kBlockAlignField, 18, 2);
     },
     true, 0},
    {"RateOneHertz", [](const TempDir& d) { return WithLe(WavBytes(d), kRateField, 1, 4); }, true,
     0},
    {"RateFourGigahertz",
     [](const TempDir& d) { return WithLe(WavBytes(d), kRateField, 0xffffffff, 4); }, true, 0},
    {"NoData",
     [](const TempDir& d) { return WithLe(Cut(WavBytes(d), kDataStart), kDataSizeField, 0, 4); },
     true, 0},
    {"HeaderCutBeforeData", [](const TempDir& d) { return Cut(WavBytes(d), 30); }, true, 0},
    {"RiffSignatureBeforeRandomBytes",
     [](const TempDir&) {
         Bytes b = {'R', 'I', 'F', 'F', 0, 0, 1, 0, 'W', 'A', 'V', 'E'};
         const Bytes noise = quorvel::fixtures::RandomBytes(65536, 9);
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
     },
     true, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, SndfileDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
