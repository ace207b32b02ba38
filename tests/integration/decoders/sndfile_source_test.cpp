// The sndfile plugin decoding WAV, AIFF and Wave64 files written by ffmpeg and by the
// fixtures' own WAV writer, through its "pcmsrc" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "audio_fixtures.h"
#include "damage_bytes.h"
#include "decoder_harness.h"
#include "lossless_source_tests.h"

namespace decoder_tests {
namespace {

using namespace lossless;

// Checks the sndfile decoder plugin by instantiating the parameterised suites LosslessExactTest,
// LosslessFoldTest, LosslessSeekTest and LosslessDamageTest with WAV, AIFF, Wave64, RF64 and BW64
// files, and adds its own resampling and refusal tests. By turns a Writer and a Codec into the
// callback the suites call with a folder and a tone. Write then produces the file through ffmpeg
// or through the fixtures' WAV writer, optionally behind an ID3v2 tag or rewritten by AsRf64.
// Damage cases start from a good WAV or AIFF and overwrite header fields at fixed offsets, cut the
// bytes or spoil them. SndfileSource binds DecoderSourceTest to the plugin named "sndfile".
class SndfileSource : public DecoderSourceTest {
  protected:
    SndfileSource() : DecoderSourceTest("sndfile") {}
};

// Where a test file comes from: ffmpeg, the fixtures' own plain WAV, that WAV behind an ID3v2 tag,
// or that WAV rewritten as RF64 or BW64.
enum class Writer { kFfmpeg, kOwnWav, kOwnWavBehindId3, kOwnRf64, kOwnBw64 };

// The fixtures' plain WAV rewritten as RF64 (sizes in a "ds64" chunk, 32-bit sizes all ones)
// under `signature` ("RF64", or "BW64" as broadcast files name it).
Bytes AsRf64(const Bytes& wav, const char* signature) {
    // These offsets fit only the fixtures' layout: a fmt header at 12 and, after its 16-byte body,
    // a data header at 36. dataSize is the sample bytes after the 8-byte data header.
    const std::size_t fmtStart = 12, dataStart = 36;
    const uint64_t dataSize = wav.size() - dataStart - 8;
    // Block align is read little-endian from the fmt body as bytes per frame; it turns the byte
    // count into frames.
    const uint16_t blockAlign = static_cast<uint16_t>(wav[32] | wav[33] << 8);
    Bytes out(signature, signature + 4);
    out.insert(out.end(), {0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'd', 's', '6', '4'});
    const auto put = [&out](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // The ds64 body size: RIFF size, data size and frame count at 8 bytes each, plus a 4-byte
    // table length, is 28.
    put(28, 4);
    // The size covers everything after the RIFF header: WAVE, the ds64 chunk with its header, the
    // 24 copied fmt bytes, the data header and the samples. For 176400 sample bytes that is 4 + 36
    // + 24 + 8 + 176400 = 176472.
    put(4 + (8 + 28) + (dataStart - fmtStart) + 8 + dataSize, 8);  // RIFF size
    put(dataSize, 8);
    // For example, 176400 bytes of 16-bit stereo with a block align of 4 are 44100 frames.
    put(dataSize / blockAlign, 8);  // frames
    put(0, 4);                      // no table
    // The fmt chunk is copied with its header unchanged.
    out.insert(out.end(), wav.begin() + fmtStart, wav.begin() + dataStart);
    out.insert(out.end(), {'d', 'a', 't', 'a', 0xff, 0xff, 0xff, 0xff});
    out.insert(out.end(), wav.begin() + dataStart + 8, wav.end());
    return out;
}

// Returns the written path, or an empty string when any step fails, so callers can test for
// failure. Each call reuses the same file names in the folder.
std::string Write(const TempDir& dir, Writer writer, Codec codec, const ToneSpec& tone) {
    if (writer == Writer::kFfmpeg) return Encode(dir, "tone.bin", codec, tone);
    const std::string path = dir.file("tone.wav");
    if (!quorvel::fixtures::WriteWavTone(path, tone)) return {};
    if (writer == Writer::kOwnWavBehindId3 && !quorvel::fixtures::PrependId3v2(path, 300)) {
        return {};
    }
    if (writer == Writer::kOwnRf64 || writer == Writer::kOwnBw64) {
        // The plain WAV is rewritten in place; RF64 and BW64 differ only in the signature.
        const Bytes rf64 = AsRf64(ReadBytes(path), writer == Writer::kOwnRf64 ? "RF64" : "BW64");
        if (!WriteBytes(path, rf64)) return {};
    }
    return path;
}

// Writer and codec are captured by copy, so the callback stays usable after By returns. The fold
// cases rely on the WAV default.
WriteFile By(Writer writer, Codec codec = Codec::kWav) {
    return
        [=](const TempDir& dir, const ToneSpec& tone) { return Write(dir, writer, codec, tone); };
}

// Each ExactCase gives a name, the plugin, the writer, a bit depth and a channel count. The name
// lambda builds each test name from the case name, which gtest limits to letters, digits and
// underscores, hence W64_16.
INSTANTIATE_TEST_SUITE_P(
    Sndfile, LosslessExactTest,
    ::testing::Values(
        ExactCase{"Wav16Stereo", "sndfile", By(Writer::kFfmpeg, Codec::kWav), 16, 2},
        ExactCase{"Wav16Mono", "sndfile", By(Writer::kFfmpeg, Codec::kWav), 16, 1},
        ExactCase{"WavExtensible24", "sndfile", By(Writer::kFfmpeg, Codec::kWav), 24, 2},
        ExactCase{"WavExtensible32", "sndfile", By(Writer::kFfmpeg, Codec::kWav), 32, 2},
        ExactCase{"WavFloatOf16", "sndfile", By(Writer::kFfmpeg, Codec::kWavFloat), 16, 2},
        ExactCase{"WavFloatOf24", "sndfile", By(Writer::kFfmpeg, Codec::kWavFloat), 24, 1},
        ExactCase{"Aiff16", "sndfile", By(Writer::kFfmpeg, Codec::kAiff), 16, 2},
        ExactCase{"Aiff24", "sndfile", By(Writer::kFfmpeg, Codec::kAiff), 24, 2},
        ExactCase{"Aiff32", "sndfile", By(Writer::kFfmpeg, Codec::kAiff), 32, 1},
        ExactCase{"W64_16", "sndfile", By(Writer::kFfmpeg, Codec::kW64), 16, 2},
        ExactCase{"W64_24", "sndfile", By(Writer::kFfmpeg, Codec::kW64), 24, 2},
        ExactCase{"W64_32", "sndfile", By(Writer::kFfmpeg, Codec::kW64), 32, 2},
        ExactCase{"PlainWav24", "sndfile", By(Writer::kOwnWav, Codec::kWav), 24, 2},
        ExactCase{"PlainWav32", "sndfile", By(Writer::kOwnWav, Codec::kWav), 32, 1},
        ExactCase{"WavBehindId3v2", "sndfile", By(Writer::kOwnWavBehindId3, Codec::kWav), 16, 2},
        ExactCase{"Rf64_24", "sndfile", By(Writer::kOwnRf64, Codec::kWav), 24, 2},
        ExactCase{"Bw64_16", "sndfile", By(Writer::kOwnBw64, Codec::kWav), 16, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A 44100 Hz AIFF is read with the output at 48000: the length stays 1 s, the frames become 48000
// ± 2, and pitch and level survive resampling.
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

// ffmpeg writes a channel mask (extensible), the own writer none.
INSTANTIATE_TEST_SUITE_P(
    Sndfile, LosslessFoldTest,
    ::testing::Values(
        FoldCase{"MaskedBackLeft", "sndfile", By(Writer::kFfmpeg), 6, 4, true, false},
        FoldCase{"MaskedBackRight", "sndfile", By(Writer::kFfmpeg), 6, 5, false, true},
        FoldCase{"MaskedCentre", "sndfile", By(Writer::kFfmpeg), 6, 2, true, true},
        FoldCase{"MaskedLfeDropped", "sndfile", By(Writer::kFfmpeg), 6, 3, false, false},
        // ffmpeg calls three channels 2.1: the third is the LFE by its mask,
        // the centre in WAVE order without one.
        FoldCase{"ThreeMaskedLfeDropped", "sndfile", By(Writer::kFfmpeg), 3, 2, false, false},
        FoldCase{"ThreeUnmaskedCentre", "sndfile", By(Writer::kOwnWav), 3, 2, true, true},
        FoldCase{"UnmaskedFrontRight", "sndfile", By(Writer::kOwnWav), 6, 1, false, true},
        FoldCase{"UnmaskedBackLeft", "sndfile", By(Writer::kOwnWav), 6, 4, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames 54243, 11025, 87759 (near the end) and 0.
const std::vector<double> kSeekTargets = {1.23, 0.25, 1.99, 0.0};

// Seeks to kSeekTargets in four files that differ in container and sample format.
INSTANTIATE_TEST_SUITE_P(
    Sndfile, LosslessSeekTest,
    ::testing::Values(
        SeekCase{"Wav24", "sndfile", By(Writer::kFfmpeg, Codec::kWav), 24, kSeekTargets},
        SeekCase{"WavFloat", "sndfile", By(Writer::kFfmpeg, Codec::kWavFloat), 16, kSeekTargets},
        SeekCase{"Aiff16", "sndfile", By(Writer::kFfmpeg, Codec::kAiff), 16, kSeekTargets},
        SeekCase{"W64_32", "sndfile", By(Writer::kFfmpeg, Codec::kW64), 32, kSeekTargets}),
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
        // Checks that each fixture was written, so a refusal cannot come from a missing file.
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(plugin.open(path)) << path;
    }
    // A missing path and a folder must be refused as well.
    EXPECT_FALSE(plugin.open(dir.file("missing.wav")));
    EXPECT_FALSE(plugin.open(dir.path()));
}

// Offsets in the WAV the fixtures write: a 16-byte "fmt " chunk, then "data".
constexpr std::size_t kChannelsField = 22;
// The fmt body starts at 20, so the channels sit at 22, the rate at 24, the byte rate at 28, the
// block align at 32 and the bits at 34. The size of the data chunk sits at 40 and the samples
// start at 44.
constexpr std::size_t kRateField = 24;
constexpr std::size_t kBlockAlignField = 32;
constexpr std::size_t kDataSizeField = 40;
constexpr std::size_t kDataStart = 44;

// Returns a 1 s 440 Hz stereo WAV from the fixtures' writer. It uses EXPECT because gtest's ASSERT
// works only in functions that return void.
Bytes WavBytes(const TempDir& dir) {
    const std::string path = dir.file("good.wav");
    EXPECT_TRUE(quorvel::fixtures::WriteWavTone(path, Tone(44100, 2, 440, 1.0)));
    return ReadBytes(path);
}

// Returns the same tone as an AIFF from ffmpeg.
Bytes AiffBytes(const TempDir& dir) {
    const std::string path = Encode(dir, "good.aiff", Codec::kAiff, Tone(44100, 2, 440, 1.0));
    EXPECT_FALSE(path.empty());
    return ReadBytes(path);
}

// The AIFF with the big-endian `value` written over `size` bytes at `offset` after the
// first chunk named `id`.
Bytes WithAiffField(Bytes bytes, const char* id, std::size_t offset, uint32_t value, int size) {
    // The search covers the whole file, so the first match is used. If there is no match, at lies
    // past the end and nothing is written.
    const auto chunk = std::search(bytes.begin(), bytes.end(), id, id + 4);
    EXPECT_NE(chunk, bytes.end()) << id;
    const auto at = static_cast<std::size_t>(chunk - bytes.begin()) + offset;
    // The loop stops at the end of the bytes, so a field that runs past it is written only in
    // part. In big-endian order, 0x7ffffff0 over 4 bytes is 7f ff ff f0.
    for (int i = 0; i < size && at + i < bytes.size(); ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
    return bytes;
}

// Each case gives a name, the plugin, a builder of the damaged bytes, whether opening must fail,
// and a value in seconds, which is 0 wherever opening must fail.
const DamageCase kDamageCases[] = {
    {"DataSizeBeyondTheFile", "sndfile",
     [](const TempDir& d) { return WithLe(WavBytes(d), kDataSizeField, 0x7ffffff0, 4); }, false,
     1.0},
    {"RiffAndDataSizesAtMaximum", "sndfile",
     [](const TempDir& d) {
         // Sets both the RIFF size at 4 and the data size to all ones.
         return WithLe(WithLe(WavBytes(d), 4, 0xffffffff, 4), kDataSizeField, 0xffffffff, 4);
     },
     false, 1.0},
    {"TruncatedMidData", "sndfile",
     [](const TempDir& d) {
         const Bytes b = WavBytes(d);
         // Keeps the 44-byte header plus half the sample bytes and 3 more, so the file ends
         // partway through a frame with about half the second left.
         return Cut(b, kDataStart + (b.size() - kDataStart) / 2 + 3);
     },
     false, 0.51},
    {"RandomBytesInTheMiddle", "sndfile",
     [](const TempDir& d) { return SpoilMiddle(WavBytes(d), 4000); }, false, 1.0},
    {"AiffSizesBeyondTheFile", "sndfile",
     [](const TempDir& d) {
         // COMM's frame count and SSND's chunk size.
         return WithAiffField(WithAiffField(AiffBytes(d), "COMM", 10, 0x7ffffff0, 4), "SSND", 4,
                              0x7ffffff0, 4);
     },
     false, 1.0},
    {"AiffNoChannels", "sndfile",
     [](const TempDir& d) { return WithAiffField(AiffBytes(d), "COMM", 8, 0, 2); }, true, 0},
    {"AiffTruncatedMidData", "sndfile",
     [](const TempDir& d) {
         // Cuts the ffmpeg AIFF at half its size plus one byte.
         const Bytes b = AiffBytes(d);
         return Cut(b, b.size() / 2 + 1);
     },
     false, 0.51},
    {"AiffRandomBytesInTheMiddle", "sndfile",
     [](const TempDir& d) { return SpoilMiddle(AiffBytes(d), 4000); }, false, 1.0},
    {"ZeroChannels", "sndfile",
     [](const TempDir& d) { return WithLe(WavBytes(d), kChannelsField, 0, 2); }, true, 0},
    {"ThousandChannels", "sndfile",
     [](const TempDir& d) {
         // Block align follows the channel count at 2 bytes each, so the header stays
         // self-consistent apart from the count.
         return WithLe(WithLe(WavBytes(d), kChannelsField, 1000, 2), kBlockAlignField, 2000, 2);
     },
     true, 0},
    {"NineChannels", "sndfile",
     [](const TempDir& d) {
         // Nine channels with a matching block align of 18.
         return WithLe(WithLe(WavBytes(d), kChannelsField, 9, 2), kBlockAlignField, 18, 2);
     },
     true, 0},
    {"RateOneHertz", "sndfile",
     [](const TempDir& d) { return WithLe(WavBytes(d), kRateField, 1, 4); }, true, 0},
    {"RateFourGigahertz", "sndfile",
     [](const TempDir& d) { return WithLe(WavBytes(d), kRateField, 0xffffffff, 4); }, true, 0},
    {"NoData", "sndfile",
     [](const TempDir& d) { return WithLe(Cut(WavBytes(d), kDataStart), kDataSizeField, 0, 4); },
     true, 0},
    {"HeaderCutBeforeData", "sndfile", [](const TempDir& d) { return Cut(WavBytes(d), 30); }, true,
     0},
    {"RiffSignatureBeforeRandomBytes", "sndfile",
     [](const TempDir&) {
         // The size bytes read little-endian as 65536; 65536 random bytes follow WAVE.
         Bytes b = {'R', 'I', 'F', 'F', 0, 0, 1, 0, 'W', 'A', 'V', 'E'};
         const Bytes noise = quorvel::fixtures::RandomBytes(65536, 9);
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
     },
     true, 0},
};

// Runs every damage case under the Sndfile prefix, each named by its name.
INSTANTIATE_TEST_SUITE_P(Sndfile, LosslessDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
