// The WavPack plugin decoding files written by ffmpeg and by the `wavpack` tool (lossless,
// float, hybrid with and without its correction file), through its "pcmsrc" record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "audio_fixtures.h"
#include "damage_bytes.h"
#include "decoder_harness.h"
#include "lossless_source_tests.h"
#include "lossless_test_support.h"

namespace decoder_tests {
namespace {

using namespace lossless;

// The `wavpack` tool compressing `source` to `path` with `options`; the test folder's
// paths hold no quotes.
bool RunWavpack(const std::string& options, const std::string& source, const std::string& path) {
    // Checks the WavPack decoder plugin with files from ffmpeg and from the wavpack command-line
    // tool: lossless, float, and hybrid with or without its correction file. Write chooses the
    // producer from a Writer, and By wraps it as the callback that the shared Lossless suites
    // call. The file's own tests cover lossy hybrid playback at native and resampled rates, seeks
    // in a truncated file, refusal of other formats, and damage cases that overwrite the total
    // length in the first block header.
    const std::string command =
        "wavpack -q -y " + options + " '" + source + "' -o '" + path + "' >/dev/null 2>&1";
    // Succeeds only when the shell reports exit status 0; the tool's output is discarded.
    return std::system(command.c_str()) == 0;
}

enum class Writer {
    kFfmpeg,           // lossless, by ffmpeg's encoder
    kTool,             // lossless, by the `wavpack` tool from a PCM WAV
    kToolFloat,        // lossless, by the tool from a float WAV
    kToolHybrid,       // hybrid at 256 kbit/s with its correction file beside it
    kToolHybridAlone,  // the same with the correction file removed
};

// Returns the path, or an empty string when any step fails. The float source comes from ffmpeg and
// the others from the fixtures' WAV writer.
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
    // -b256 -c makes a hybrid file plus a correction file; an empty option string gives lossless.
    if (!RunWavpack(hybrid ? "-b256 -c" : "", source, path)) return {};
    // The correction file sits beside the output with "c" appended, as tone.wvc, and a hybrid run
    // that writes none counts as a failure.
    if (hybrid && !std::filesystem::exists(path + "c")) return {};
    // Removing the correction file leaves only the lossy data.
    if (writer == Writer::kToolHybridAlone) std::filesystem::remove(path + "c");
    return path;
}

class WavpackSource : public DecoderSourceTest {
  protected:
    WavpackSource() : DecoderSourceTest("wavpack") {}

    std::string write(Writer writer, const ToneSpec& tone) {
        const std::string path = Write(dir, writer, tone);
        // The check does not stop the test, so the path is returned even when empty and callers
        // assert on it.
        EXPECT_FALSE(path.empty()) << "could not write the WavPack file";
        return path;
    }
};

// Writer is captured by copy, so the callback outlives the call to By.
WriteFile By(Writer writer) {
    return [=](const TempDir& dir, const ToneSpec& tone) { return Write(dir, writer, tone); };
}

// The hybrid cases with a correction file are expected to decode as exactly as the lossless ones.
INSTANTIATE_TEST_SUITE_P(
    Wavpack, LosslessExactTest,
    ::testing::Values(
        ExactCase{"Ffmpeg16Stereo", "wavpack", By(Writer::kFfmpeg), 16, 2},
        ExactCase{"Ffmpeg16Mono", "wavpack", By(Writer::kFfmpeg), 16, 1},
        ExactCase{"Ffmpeg24Stereo", "wavpack", By(Writer::kFfmpeg), 24, 2},
        ExactCase{"Ffmpeg32Stereo", "wavpack", By(Writer::kFfmpeg), 32, 2},
        ExactCase{"Tool16Stereo", "wavpack", By(Writer::kTool), 16, 2},
        ExactCase{"Tool24Mono", "wavpack", By(Writer::kTool), 24, 1},
        ExactCase{"Tool32Stereo", "wavpack", By(Writer::kTool), 32, 2},
        ExactCase{"ToolFloatOf16", "wavpack", By(Writer::kToolFloat), 16, 2},
        ExactCase{"ToolFloatOf24", "wavpack", By(Writer::kToolFloat), 24, 1},
        ExactCase{"HybridWithCorrection16", "wavpack", By(Writer::kToolHybrid), 16, 2},
        ExactCase{"HybridWithCorrection24", "wavpack", By(Writer::kToolHybrid), 24, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct HybridCase {
    const char* name;
    Writer writer;
    // The codec is used only when the writer is kFfmpeg.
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
    // worst is the largest sample error against the ideal tone. It must be above 0 to show the
    // file is lossy and below 0.01 to keep it close.
    double worst = 0;
    for (std::size_t i = 0; i < exact.size(); ++i)
        worst = std::max(worst, std::abs(pcm[i] - exact[i]));
    EXPECT_GT(worst, 0.0) << "without its correction the file is lossy";
    EXPECT_LT(worst, 0.01);

    // Opens a fresh source at 48000, so the same file is also checked after resampling.
    SetOutputRate(48000);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    const std::vector<double> resampled = ReadAll(*source);
    // After everything is read, the position must be the full 1 s.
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

INSTANTIATE_TEST_SUITE_P(
    Wavpack, LosslessFoldTest,
    ::testing::Values(FoldCase{"BackLeft", "wavpack", By(Writer::kFfmpeg), 6, 4, true, false},
                      FoldCase{"BackRight", "wavpack", By(Writer::kFfmpeg), 6, 5, false, true},
                      FoldCase{"Centre", "wavpack", By(Writer::kFfmpeg), 6, 2, true, true},
                      FoldCase{"FrontRight", "wavpack", By(Writer::kFfmpeg), 6, 1, false, true},
                      // ffmpeg's mask for three channels is 2.1: the
                      // third is the LFE, not WAVE order's centre.
                      FoldCase{"ThreeLfeDropped", "wavpack", By(Writer::kFfmpeg), 3, 2, false,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// Adds 1.0 s to the sndfile targets.
const std::vector<double> kSeekTargets = {1.23, 0.25, 1.99, 0.0, 1.0};

INSTANTIATE_TEST_SUITE_P(
    Wavpack, LosslessSeekTest,
    ::testing::Values(
        SeekCase{"Ffmpeg16", "wavpack", By(Writer::kFfmpeg), 16, kSeekTargets},
        SeekCase{"Tool24", "wavpack", By(Writer::kTool), 24, kSeekTargets},
        SeekCase{"Float", "wavpack", By(Writer::kToolFloat), 16, kSeekTargets},
        SeekCase{"HybridAlone", "wavpack", By(Writer::kToolHybridAlone), 16, kSeekTargets},
        SeekCase{"HybridWithCorrection", "wavpack", By(Writer::kToolHybrid), 16, kSeekTargets}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening the whole tool-written file first gives reference samples to compare with after the cut.
TEST_F(WavpackSource, SeekPastTheDataOfATruncatedFileEndsAndAnEarlierSeekPlaysExactly) {
    ToneSpec tone = Tone(44100, 2, 997, 2.0);
    // A noise of 0.1 is added to the tone.
    tone.noise = 0.1;
    SetOutputRate(44100);
    const std::string path = write(Writer::kTool, tone);
    auto whole = plugin.open(path);
    ASSERT_TRUE(whole);
    const std::vector<double> reference = ReadAll(*whole);

    const Bytes bytes = ReadBytes(path);
    // Keeps a third of the bytes, so the later data of the 2 s file is gone.
    ASSERT_TRUE(WriteBytes(path, Cut(bytes, bytes.size() / 3)));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 2.0) << "the header still says two seconds";
    // Seeks past the remaining data; the reads then must end and a further read must return 0
    // frames.
    source->seek(1.8);
    ReadAll(*source);  // nothing, or what the library finds before giving up
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0);
    // Seeks back to 0.1 and 0.3 s must still match the reference exactly.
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
        // Checks that each fixture exists, so a refusal comes from the format rather than a
        // missing file.
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(plugin.open(path)) << path;
    }
    EXPECT_FALSE(plugin.open(dir.file("missing.wv")));
    EXPECT_FALSE(plugin.open(dir.path()));
}

// Fields of the first block header: the total length (32 bits at 12, its top 8 bits at 11).
constexpr std::size_t kTotalLowField = 12;
// The total is high byte << 32 | low 32 bits, frames at 44100 Hz.
constexpr std::size_t kTotalHighField = 11;

// Returns a 1 s stereo 440 Hz ffmpeg WavPack as bytes; it uses EXPECT because ASSERT needs a void
// function.
Bytes WavpackBytes(const TempDir& dir) {
    const std::string path = Encode(dir, "good.wv", Codec::kWavPack, Tone(44100, 2, 440, 1.0));
    EXPECT_FALSE(path.empty());
    return ReadBytes(path);
}

const DamageCase kDamageCases[] = {
    {"TruncatedMidData", "wavpack",
     [](const TempDir& d) {
         const Bytes b = WavpackBytes(d);
         // Cuts the file at half its bytes.
         return Cut(b, b.size() / 2);
     },
     false, 1.0, 0.75, "damaged.wv"},
    {"RandomBytesInTheMiddle", "wavpack",
     [](const TempDir& d) { return SpoilMiddle(WavpackBytes(d), 4000); }, false, 1.0, 1.0,
     "damaged.wv"},
    {"LengthBeyondTheData", "wavpack",
     [](const TempDir& d) { return WithLe(WavpackBytes(d), kTotalLowField, 0x00ffffff, 4); }, false,
     0x00ffffff / 44100.0, 1.0, "damaged.wv"},
    // The library reads the length from the last block then.
    {"LengthUnknownInTheFirstBlock", "wavpack",
     [](const TempDir& d) {
         // Sets all 40 bits of the total.
         return WithLe(WithLe(WavpackBytes(d), kTotalLowField, 0xffffffff, 4), kTotalHighField,
                       0xff, 1);
     },
     false, 1.0, 1.0, "damaged.wv"},
    {"LengthOfYears", "wavpack",
     [](const TempDir& d) { return WithLe(WavpackBytes(d), kTotalHighField, 0xf0, 1); }, true, 0, 0,
     "damaged.wv"},
    {"FirstBlockHeaderOnly", "wavpack", [](const TempDir& d) { return Cut(WavpackBytes(d), 32); },
     true, 0, 0, "damaged.wv"},
    {"SignatureBeforeRandomBytes", "wavpack",
     [](const TempDir&) {
         // Puts 65536 random bytes after the signature.
         Bytes b = {'w', 'v', 'p', 'k'};
         const Bytes noise = quorvel::fixtures::RandomBytes(65536, 11);
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
     },
     true, 0, 0, "damaged.wv"},
};

// Runs each damage case under the Wavpack prefix, each named by its name.
INSTANTIATE_TEST_SUITE_P(Wavpack, LosslessDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
