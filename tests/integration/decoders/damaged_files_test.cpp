// Files a decoder cannot or can only partly read: both plugins refuse them or end the
// stream cleanly, and never crash.
#include <gtest/gtest.h>

#include <functional>

#include "audio_fixtures.h"
#include "damage_bytes.h"
#include "decoder_harness.h"

namespace decoder_tests {
namespace {


// Encodes a one-second 44.1 kHz stereo 440 Hz tone as FLAC into dir and returns the file's bytes.
// A failed write is recorded as a test failure, but the read still goes ahead.
Bytes FlacBytes(const TempDir& dir, double seconds = 1.0) {
    const std::string path = dir.file("good.flac");
    EXPECT_TRUE(quorvel::fixtures::WriteFlacTone(path, Tone(44100, 2, 440, seconds)));
    return ReadBytes(path);
}

// The same for MP3, through an Mp3Spec that has only its tone set.
Bytes Mp3Bytes(const TempDir& dir, double seconds = 1.0) {
    const std::string path = dir.file("good.mp3");
    quorvel::fixtures::Mp3Spec params;
    params.tone = Tone(44100, 2, 440, seconds);
    EXPECT_TRUE(quorvel::fixtures::WriteMp3Tone(path, params));
    return ReadBytes(path);
}

// sizeof counts the literal's terminating zero, so one byte is dropped. The pointer range keeps
// the embedded zero bytes that a C-string constructor would stop at.
Bytes WavHeaderOnly() {
    const char header[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00";
    return Bytes(header, header + sizeof header - 1);
}

enum class Expect { Refused, EndsBeforeTheFullLength, EndsCleanly };

struct DamageCase {
    const char* name;
    const char* plugin;
    // Gets the test's TempDir so helpers can first write a good file there, then damage its bytes.
    std::function<Bytes(const TempDir&)> make;
    Expect expect;
    // Lets gtest print a case by its name instead of dumping the struct's bytes.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsRefusedOrEndsTheStreamWithoutCrashing) {
    const DamageCase& c = GetParam();
    DecoderPlugin plugin(c.plugin);
    ASSERT_TRUE(plugin.loaded());
    // The output rate is fixed at 48 kHz so the delivered seconds below can be computed from value
    // counts.
    SetOutputRate(48000);
    TempDir dir;
    const std::string path = dir.file("damaged.bin");
    // The damaged bytes go under their own name, so they never clash with good.flac or good.mp3
    // written into the same dir by make.
    ASSERT_TRUE(WriteBytes(path, c.make(dir)));

    auto source = plugin.open(path);
    if (c.expect == Expect::Refused) {
        EXPECT_FALSE(source);
        return;
    }
    ASSERT_TRUE(source);
    // The cap is ten seconds of stereo at 48 kHz (960000 values), so a source that never reports
    // its end cannot hang the test.
    const std::vector<double> pcm = ReadAll(*source, 48000 * 2 * 10);
    std::vector<double> block(4096);
    EXPECT_EQ(source->read(block.data(), 4096), 0) << "the end is reported again";
    // Values are interleaved stereo, so values / 2 / 48000 gives seconds; for example 96000 values
    // is 1.0 s. Every readable case starts from a one-second tone, so 1.1 s bounds the output near
    // that length.
    const double delivered = pcm.size() / 2 / 48000.0;
    EXPECT_LE(delivered, 1.1);
    if (c.expect == Expect::EndsBeforeTheFullLength) {
        // Only the FLAC cases must lose audible length; the MP3 cases just have to stay within the
        // 1.1 s bound.
        EXPECT_LT(delivered, 0.9);
    }

    // The seek and read must not crash; what they return is not checked.
    source->seek(0.25);  // still usable after the end or the error
    ReadAll(*source, 48000 * 2 * 10);
}

// Two groups follow: bytes that are not the plugin's format, which must be refused, and real files
// of the right format damaged with the byte edits.
const DamageCase kCases[] = {
    // Not the plugin's format at all.
    {"FlacGivenEmptyFile", "flac", [](const TempDir&) { return Bytes{}; }, Expect::Refused},
    {"MpegGivenEmptyFile", "mpeg", [](const TempDir&) { return Bytes{}; }, Expect::Refused},
    {"FlacGivenRandomBytes", "flac",
     [](const TempDir&) { return quorvel::fixtures::RandomBytes(65536, 1); }, Expect::Refused},
    {"MpegGivenRandomBytes", "mpeg",
     [](const TempDir&) { return quorvel::fixtures::RandomBytes(65536, 1); }, Expect::Refused},
    {"MpegGivenLargeRandomBytes", "mpeg",
     [](const TempDir&) { return quorvel::fixtures::RandomBytes(1 << 20, 2); }, Expect::Refused},
    {"FlacGivenMp3", "flac", [](const TempDir& d) { return Mp3Bytes(d); }, Expect::Refused},
    {"MpegGivenFlac", "mpeg", [](const TempDir& d) { return FlacBytes(d); }, Expect::Refused},
    {"FlacGivenWavHeader", "flac", [](const TempDir&) { return WavHeaderOnly(); }, Expect::Refused},
    {"MpegGivenWavHeader", "mpeg", [](const TempDir&) { return WavHeaderOnly(); }, Expect::Refused},
    {"MpegGivenId3TagBeforeRandomBytes", "mpeg",
     [](const TempDir&) {
         // A tag header from the byte table followed by noise: getting past the tag must not make
         // the MPEG plugin accept the random bytes behind it.
         const Bytes tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         return Concat(tag, quorvel::fixtures::RandomBytes(8192, 3));
     },
     Expect::Refused},
    // The right format, damaged.
    {"FlacSignatureOnly", "flac",
     [](const TempDir&) {
         return Bytes{'f', 'L', 'a', 'C'};
     },
     Expect::Refused},
    {"FlacHeaderFollowedByGarbage", "flac",
     [](const TempDir& d) {
         // Keeps the first 42 bytes of a real FLAC file and replaces the rest with 20000 noise
         // bytes.
         return Concat(Cut(FlacBytes(d), 42), quorvel::fixtures::RandomBytes(20000, 4));
     },
     Expect::Refused},
    {"FlacSignatureFollowedByGarbage", "flac",
     [](const TempDir&) {
         return Concat(Bytes{'f', 'L', 'a', 'C'}, quorvel::fixtures::RandomBytes(20000, 5));
     },
     Expect::Refused},
    {"FlacTruncatedToHalf", "flac",
     [](const TempDir& d) {
         const Bytes b = FlacBytes(d);
         // Integer halving: for an odd size the shorter half is kept.
         return Cut(b, b.size() / 2);
     },
     Expect::EndsBeforeTheFullLength},
    {"FlacWithGarbageInTheMiddle", "flac",
     [](const TempDir& d) { return SpoilMiddle(FlacBytes(d), 4000); },
     Expect::EndsBeforeTheFullLength},
    {"Mp3TruncatedToHalf", "mpeg",
     [](const TempDir& d) {
         const Bytes b = Mp3Bytes(d);
         return Cut(b, b.size() / 2);
     },
     Expect::EndsCleanly},
    {"Mp3WithGarbageInTheMiddle", "mpeg",
     [](const TempDir& d) { return SpoilMiddle(Mp3Bytes(d), 4000); }, Expect::EndsCleanly},
    {"Mp3FirstFramesThenGarbage", "mpeg",
     [](const TempDir& d) {
         // Keeps the first 3000 bytes of a real MP3, then appends 30000 noise bytes (seed 6).
         return Concat(Cut(Mp3Bytes(d), 3000), quorvel::fixtures::RandomBytes(30000, 6));
     },
     Expect::EndsCleanly},
};

// The last argument names each generated test after DamageCase::name.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MissingFile, IsRefusedByBothPlugins) {
    // A path that does not exist must be refused by both plugins rather than crash either of them.
    for (const char* name : {"flac", "mpeg"}) {
        DecoderPlugin plugin(name);
        ASSERT_TRUE(plugin.loaded());
        EXPECT_FALSE(plugin.open("/nonexistent/folder/track.bin")) << name;
    }
}

}  // namespace
}  // namespace decoder_tests
