// The Ogg Vorbis and Opus plugins over the cases they share, through their "pcmsrc" records:
// tones encoded by ffmpeg (libvorbis, libopus) at several layouts and rates, surround
// channels folded to their side, seeks, other formats refused, and damaged files. What
// only one codec has (Opus's header gain, Vorbis's chains) is in its own test file.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixtures.h"
#include "damage_bytes.h"
#include "decoder_harness.h"
#include "ogg_test_support.h"

namespace decoder_tests {
namespace {

using namespace ogg;

// The file name a codec's tone is written under.
std::string ToneFile(Codec codec) {
    return codec == Codec::kOpus ? "tone.opus" : "tone.ogg";
}

auto CaseName = [](const auto& info) { return std::string(info.param.name); };

struct ToneCase {
    const char* name;
    const char* plugin;
    Codec codec;
    int fileRate;
    int channels;
    double outputRate;
    int settle;           // frames at the start left out of the analysis
    double rmsTolerance;  // of the level
    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
};

class OggToneTest : public PluginCaseTest<ToneCase> {};

TEST_P(OggToneTest, KeepsTheExactLengthThePitchAndTheLevel) {
    const ToneCase& c = GetParam();
    SetOutputRate(c.outputRate);
    auto source = plugin.open(
        Encode(dir, ToneFile(c.codec), c.codec, Tone(c.fileRate, c.channels, 1000, 0.75)));
    ASSERT_TRUE(source);
    // The last page's granule position trims the final packet to the frames written (and
    // Opus's pre-skip is dropped): exactly the input's length.
    EXPECT_DOUBLE_EQ(source->length(), 0.75);

    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_NEAR(source->position(), 0.75, 1e-9);
    for (int channel = 0; channel < 2; ++channel) {
        const auto stats = AnalyseChannel(pcm, 2, channel, c.outputRate, c.settle);
        EXPECT_NEAR(stats.frames + c.settle, 0.75 * c.outputRate, 2) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), c.rmsTolerance) << "channel " << channel;
    }
}

// Opus always decodes at 48 kHz: ffmpeg resamples a 44.1 kHz tone before encoding.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OggToneTest,
    ::testing::Values(
        ToneCase{"VorbisMono44kTo48k", "vorbis", Codec::kVorbis, 44100, 1, 48000, 64, 0.01},
        ToneCase{"VorbisStereo44kNative", "vorbis", Codec::kVorbis, 44100, 2, 44100, 64, 0.01},
        ToneCase{"VorbisStereo48kTo44k", "vorbis", Codec::kVorbis, 48000, 2, 44100, 64, 0.01},
        ToneCase{"VorbisSurround6ch48kNative", "vorbis", Codec::kVorbis, 48000, 6, 48000, 64, 0.01},
        ToneCase{"VorbisSurround8ch44kTo48k", "vorbis", Codec::kVorbis, 44100, 8, 48000, 64, 0.01},
        ToneCase{"OpusMono48kNative", "opus", Codec::kOpus, 48000, 1, 48000, 480, 0.015},
        ToneCase{"OpusStereo44kTo44k", "opus", Codec::kOpus, 44100, 2, 44100, 480, 0.015},
        ToneCase{"OpusStereo48kNative", "opus", Codec::kOpus, 48000, 2, 48000, 480, 0.015},
        ToneCase{"OpusSurround6ch48kTo44k", "opus", Codec::kOpus, 48000, 6, 44100, 480, 0.015},
        ToneCase{"OpusSurround8ch44kTo48k", "opus", Codec::kOpus, 44100, 8, 48000, 480, 0.015}),
    CaseName);

struct SideCase {
    const char* name;
    const char* plugin;
    Codec codec;
    std::vector<double> gains;  // per channel of the WAV given to the encoder (WAVE order)
    int loud;                   // the output side the tone must land on
    friend void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }
};

class OggSideTest : public PluginCaseTest<SideCase> {};

TEST_P(OggSideTest, SurroundChannelLandsOnItsSide) {
    // Both codecs store 5.1 in Vorbis order (front left, centre, front right, back left, back
    // right, LFE); the fold must undo that, not take the WAVE order.
    const SideCase& c = GetParam();
    ToneSpec tone = Tone(48000, 6, 1000, 0.5);
    tone.amplitude = 0.8;
    tone.channelGains = c.gains;
    auto source = plugin.open(Encode(dir, ToneFile(c.codec), c.codec, tone));
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_GT(AnalyseChannel(pcm, 2, c.loud, 48000).rms, 0.1);
    EXPECT_LT(AnalyseChannel(pcm, 2, 1 - c.loud, 48000).rms, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, OggSideTest,
    ::testing::Values(SideCase{"VorbisFrontRight", "vorbis", Codec::kVorbis, {0, 1, 0, 0, 0, 0}, 1},
                      SideCase{"VorbisBackLeft", "vorbis", Codec::kVorbis, {0, 0, 0, 0, 1, 0}, 0},
                      SideCase{"VorbisBackRight", "vorbis", Codec::kVorbis, {0, 0, 0, 0, 0, 1}, 1},
                      SideCase{"OpusFrontRight", "opus", Codec::kOpus, {0, 1, 0, 0, 0, 0}, 1},
                      SideCase{"OpusBackLeft", "opus", Codec::kOpus, {0, 0, 0, 0, 1, 0}, 0},
                      SideCase{"OpusBackRight", "opus", Codec::kOpus, {0, 0, 0, 0, 0, 1}, 1}),
    CaseName);

struct SeekCase {
    const char* name;
    const char* plugin;
    Codec codec;
    int rate;  // of the file and the output
    double frequency;
    double maxError;  // RMS against playing through, once at the right frame
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

class OggSeekTest : public PluginCaseTest<SeekCase> {};

TEST_P(OggSeekTest, SeekLandsOnTheSamplesOfPlayingThrough) {
    const SeekCase& c = GetParam();
    SetOutputRate(c.rate);
    const std::string path =
        Encode(dir, ToneFile(c.codec), c.codec, Tone(c.rate, 2, c.frequency, 2.0));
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
        const auto frame = static_cast<std::size_t>(std::llround(target * c.rate));
        EXPECT_EQ(SeekOffset(got, reference, frame, 2048, &error), 0) << "seek to " << target;
        EXPECT_LT(error, c.maxError) << "seek to " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, OggSeekTest,
    ::testing::Values(SeekCase{"Vorbis", "vorbis", Codec::kVorbis, 44100, 997, 1e-4},
                      // A high tone, so that one frame off differs clearly from the codec's
                      // own drift. Opus decodes 80 ms before the target to settle, but its
                      // prediction state still differs from playing through for a while
                      // (about 0.06 RMS here, against 0.18 for a tone one frame off).
                      SeekCase{"Opus", "opus", Codec::kOpus, 48000, 4000, 0.1}),
    CaseName);

struct RefusalCase {
    const char* name;
    const char* plugin;
    Codec other;  // the other Ogg codec
    const char* missing;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class OggRefusalTest : public PluginCaseTest<RefusalCase> {};

TEST_P(OggRefusalTest, RefusesOtherFormats) {
    const RefusalCase& c = GetParam();
    const std::string flac = dir.file("tone.flac");
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(flac, Tone(44100, 2, 440, 0.3)));
    const std::string mp3 = dir.file("tone.mp3");
    quorvel::fixtures::Mp3Spec mp3Spec;
    mp3Spec.tone = Tone(44100, 2, 440, 0.3);
    ASSERT_TRUE(quorvel::fixtures::WriteMp3Tone(mp3, mp3Spec));
    const std::string other = Encode(dir, ToneFile(c.other), c.other, Tone(48000, 2, 440, 0.3));
    for (const std::string& path : {flac, mp3, other, dir.file(c.missing)}) {
        EXPECT_FALSE(plugin.open(path)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, OggRefusalTest,
    ::testing::Values(RefusalCase{"Vorbis", "vorbis", Codec::kOpus, "missing.ogg"},
                      RefusalCase{"Opus", "opus", Codec::kVorbis, "missing.opus"}),
    CaseName);

enum class Expect { Refused, EndsCleanly };

struct DamageCase {
    std::string name;
    const char* plugin;
    Codec codec;
    int rate;  // of the tone encoded
    Bytes (*spoil)(Bytes);
    Expect expect;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class OggDamageTest : public PluginCaseTest<DamageCase> {};

TEST_P(OggDamageTest, IsRefusedOrEndsCleanly) {
    const DamageCase& c = GetParam();
    // Long and noisy enough for a dozen audio pages after the two header pages.
    ToneSpec tone = Tone(c.rate, 2, 440, 4.0);
    tone.noise = 0.2;
    const std::string path = dir.file("damaged" + ToneFile(c.codec).substr(4));
    ASSERT_TRUE(
        WriteBytes(path, c.spoil(ReadBytes(Encode(dir, ToneFile(c.codec), c.codec, tone)))));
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

// Vorbis identification header: "\x01vorbis", version (4 bytes), channels (1), rate (4).
Bytes WithVorbisChannels(Bytes b, uint8_t channels) {
    b[FirstPacket(b) + 11] = channels;
    Reseal(b);
    return b;
}

Bytes WithVorbisRate(Bytes b, uint32_t rate) {
    for (int i = 0; i < 4; ++i) b[FirstPacket(b) + 12 + i] = static_cast<uint8_t>(rate >> (8 * i));
    Reseal(b);
    return b;
}

struct Damage {
    const char* name;
    Bytes (*spoil)(Bytes);
    Expect expect;
};

// What each codec's file goes through.
const Damage kBothCodecs[] = {
    {"CutInTheFirstHeader", [](Bytes b) { return Cut(b, 40); }, Expect::Refused},
    {"CutMidStream", [](Bytes b) { return Cut(b, b.size() / 2); }, Expect::EndsCleanly},
    {"RandomBytesInTheMiddle", [](Bytes b) { return SpoilMiddle(b, 3000, 11); },
     Expect::EndsCleanly},
    // No page carries a length: nothing to play.
    {"RandomBytesAfterTheHeaders",
     [](Bytes b) {
         return Concat(Cut(b, PageOffset(b, 2)), quorvel::fixtures::RandomBytes(30000, 3));
     },
     Expect::Refused},
};

const Damage kVorbisOnly[] = {
    {"CutInTheSetupHeader", [](Bytes b) { return Cut(b, PageOffset(b, 2) - 100); },
     Expect::Refused},
    {"ZeroChannels", [](Bytes b) { return WithVorbisChannels(b, 0); }, Expect::Refused},
    {"NineChannels", [](Bytes b) { return WithVorbisChannels(b, 9); }, Expect::Refused},
    {"RateOfOneHertz", [](Bytes b) { return WithVorbisRate(b, 1); }, Expect::Refused},
    {"RateBeyondAnyConverter", [](Bytes b) { return WithVorbisRate(b, 4000000); }, Expect::Refused},
    {"CapturePatternOnly", [](Bytes b) { return Cut(b, FirstPacket(b) + 7); }, Expect::Refused},
};

const Damage kOpusOnly[] = {
    {"CutInTheTagsHeader", [](Bytes b) { return Cut(b, PageOffset(b, 2) - 10); }, Expect::Refused},
    {"ZeroChannels", [](Bytes b) { return WithOpusHeader(b, 9, 0, 1); }, Expect::Refused},
    {"NineChannelsWithoutAMappingTable", [](Bytes b) { return WithOpusHeader(b, 9, 9, 1); },
     Expect::Refused},
    {"NineChannelsInMappingFamilyOne",
     [](Bytes b) { return WithOpusHeader(WithOpusHeader(b, 9, 9, 1), 18, 1, 1); }, Expect::Refused},
    {"LongestPreSkip", [](Bytes b) { return WithOpusHeader(b, 10, 0xffff, 2); },
     Expect::EndsCleanly},
};

std::vector<DamageCase> DamageCases() {
    std::vector<DamageCase> cases;
    const auto add = [&cases](const char* codecName, const char* plugin, Codec codec, int rate,
                              const auto& damages) {
        for (const Damage& d : damages)
            cases.push_back(
                {std::string(codecName) + d.name, plugin, codec, rate, d.spoil, d.expect});
    };
    add("Vorbis", "vorbis", Codec::kVorbis, 44100, kBothCodecs);
    add("Vorbis", "vorbis", Codec::kVorbis, 44100, kVorbisOnly);
    add("Opus", "opus", Codec::kOpus, 48000, kBothCodecs);
    add("Opus", "opus", Codec::kOpus, 48000, kOpusOnly);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, OggDamageTest, ::testing::ValuesIn(DamageCases()), CaseName);

}  // namespace
}  // namespace decoder_tests
