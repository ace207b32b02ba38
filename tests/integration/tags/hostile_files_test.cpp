// Damaged, cut and made-up files of every format the tags plugin reads: each is refused or
// read into readers whose values (tags, cover, gains) a real file could have, without a
// crash, a hang or an allocation sized by what a header claims. The files are small (tens
// of kilobytes), so any memory beyond a few megabytes was sized by a header.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QString>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "audio_fixtures.h"
#include "bounded_call.h"
#include "media_limits.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

namespace fx = quorvel::fixtures;
using fx::Codec;
using Bytes = std::vector<uint8_t>;
using quorvel::test_support::ReturnsWithin;

// 128 MiB in KiB, the unit of ru_maxrss on Linux. The peak only rises, so a read shows up here
// only when it pushes past the highest earlier peak.
constexpr long kMaxGrowthKiB = 128 * 1024;

long PeakResidentKiB() {
    // Zero-initialised, so a failed getrusage call reads as 0.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Low byte first: PutLe(b, at, 0x1234, 2) writes 0x34 then 0x12. Bytes past the end are skipped,
// so a Find that missed (it returns b.size()) leaves b unchanged. That is why the made-up test
// asserts that the bytes changed.
void PutLe(Bytes& b, std::size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes && at + i < b.size(); ++i) b[at + i] = uint8_t(value >> (8 * i));
}

// High byte first: 0x1234 over two bytes is 0x12 then 0x34; the same clipping at the end of b
// applies.
void PutBe(Bytes& b, std::size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes && at + i < b.size(); ++i) {
        b[at + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
    }
}

void Append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// Grows b, unlike PutBe, which only overwrites bytes already there.
void AppendBe(Bytes& b, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(value >> (8 * i)));
}

// Searches from `from`; the index equals b.size() when the pattern is absent.
std::size_t Find(const Bytes& b, const Bytes& pattern, std::size_t from = 0) {
    const auto it = std::search(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(),
                                pattern.begin(), pattern.end());
    return static_cast<std::size_t>(it - b.begin());  // b.size() when absent
}

std::size_t Find(const Bytes& b, const std::string& text, std::size_t from = 0) {
    return Find(b, Bytes(text.begin(), text.end()), from);
}

// The Wave64 "data" chunk GUID.
const Bytes kW64Data = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11,
                        0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// Searched for by the W64FormatChunk cases, which overwrite the 8-byte little-endian size that
// follows its 16 bytes.
const Bytes kW64Fmt = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11,
                       0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

using Damage = std::function<Bytes(Bytes)>;

// damage takes a copy of a good file and returns the altered bytes. maxLength is 1.01 where the
// reader must derive the length from the bytes actually present, and kAny where any plausible
// length passes.
struct MadeUp {
    const char* name;
    Codec codec;
    Damage damage;
    double maxLength;  // a reader's length may not exceed this (the tone is 1 s)
};

// Headers that claim sizes and counts far beyond the file.
std::vector<MadeUp> MadeUpCases() {
    // The widest length a reader may report; used where only plausibility is checked.
    constexpr double kAny = media_limits::kMaxTrackSeconds;
    return {
        {"WavDataClaims4GiB", Codec::kWav,
         [](Bytes b) { PutLe(b, Find(b, "data") + 4, 0xFFFFFFF0u, 4); return b; }, 1.01},
        {"WavId3ChunkClaims2GiB", Codec::kWav,
         [](Bytes b) {
             // A RIFF chunk "ID3 " whose little-endian size F0 FF FF 7F is 0x7FFFFFF0, far beyond
             // the bytes appended after it.
             Append(b, "ID3 ");
             for (uint8_t x : {0xF0, 0xFF, 0xFF, 0x7F}) b.push_back(x);
             Append(b, "ID3");
             // An ID3v2.4 header (version 4, revision 0, no flags) whose synchsafe size 7F 7F 7F
             // 7F is the largest possible, 2^28-1 bytes. Only a TIT2 frame id follows it.
             for (uint8_t x : {4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}) b.push_back(x);
             Append(b, "TIT2");
             return b;
         },
         1.01},
        {"AiffFramesClaim4G", Codec::kAiff,
         [](Bytes b) { PutBe(b, Find(b, "COMM") + 10, 0xFFFFFFFFu, 4); return b; }, 1.01},
        {"AiffNameClaims2GiB", Codec::kAiff,
         [](Bytes b) { PutBe(b, Find(b, "NAME") + 4, 0x7FFFFFF0u, 4); return b; }, 1.01},
        {"W64DataClaimsExabytes", Codec::kW64,
         [](Bytes b) { PutLe(b, Find(b, kW64Data) + 16, 0x7FFFFFFFFFFFFFFFull, 8); return b; },
         1.01},
        {"W64FormatChunkEmpty", Codec::kW64,
         [](Bytes b) { PutLe(b, Find(b, kW64Fmt) + 16, 0, 8); return b; }, 1.01},
        {"W64FormatChunkWrapsAround", Codec::kW64,
         [](Bytes b) { PutLe(b, Find(b, kW64Fmt) + 16, ~uint64_t{7}, 8); return b; }, 1.01},
        {"WavPackBlockClaims4GiB", Codec::kWavPack,
         [](Bytes b) { PutLe(b, 4, 0xFFFFFFF0u, 4); return b; }, kAny},
        {"WavPackApeTagClaims4GiB", Codec::kWavPack,
         [](Bytes b) {
             // An APE tag footer is its last 32 bytes, so the search starts there. Tag size and
             // item count sit 12 and 16 bytes into that footer.
             const std::size_t footer = Find(b, "APETAGEX", b.size() - 32);
             PutLe(b, footer + 12, 0xFFFFFFF0u, 4);  // tag size
             PutLe(b, footer + 16, 0xFFFFFFFFu, 4);  // item count
             return b;
         },
         kAny},
        {"VorbisCommentCount4G", Codec::kVorbis,
         [](Bytes b) {
             // Past the comment header's type byte and "vorbis" lies the 4-byte little-endian
             // vendor length. The vendor string follows it, then the comment count. With a 13-byte
             // vendor, the count is at at+4+13.
             const std::size_t at = Find(b, "\x03vorbis") + 7;
             const uint32_t vendor = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24;
             PutLe(b, at + 4 + vendor, 0xFFFFFFFFu, 4);
             return b;
         },
         kAny},
        {"OpusVendorClaims4GiB", Codec::kOpus,
         [](Bytes b) { PutLe(b, Find(b, "OpusTags") + 8, 0xFFFFFFF0u, 4); return b; }, kAny},
        {"Mp4MoovClaims4GiB", Codec::kAac,
         [](Bytes b) { PutBe(b, Find(b, "moov") - 4, 0xFFFFFFF0u, 4); return b; }, kAny},
        {"Mp4AtomClaimsExabytes", Codec::kAlac,
         [](Bytes b) {
             // A 32-bit atom size of 1 means a 64-bit size follows the type; here it claims about
             // 2^63 bytes.
             AppendBe(b, 1, 4);
             Append(b, "moov");
             AppendBe(b, 0x7FFFFFFFFFFFFFF0ull, 8);
             return b;
         },
         kAny},
        {"Mp4MoovNested200000Deep", Codec::kAac,
         [](Bytes b) {
             // Alternating moov/trak headers of 8 bytes each. Each one claims exactly the size of
             // all the headers from itself down: the first claims 200000*8 = 1,600,000 bytes and
             // the last 8, an empty atom. A reader that recurses per level would need 200000
             // frames of stack.
             const uint64_t levels = 200000;
             for (uint64_t i = 0; i < levels; ++i) {
                 AppendBe(b, (levels - i) * 8, 4);
                 Append(b, i % 2 ? "trak" : "moov");
             }
             return b;
         },
         kAny},
        {"AsfHeaderClaimsExabytes", Codec::kWma,
         [](Bytes b) { PutLe(b, 16, 0x7FFFFFFFFFFFFFF0ull, 8); return b; }, kAny},
        {"AsfHeaderObjectCount4G", Codec::kWma,
         [](Bytes b) { PutLe(b, 24, 0xFFFFFFFFu, 4); return b; }, kAny},
    };
}

std::vector<std::pair<std::string, Damage>> Damages(std::size_t size) {
    // Cuts to min(n, size), so a cut longer than the file leaves it whole.
    auto cut = [](std::size_t n) {
        return [n](Bytes b) {
            b.resize(std::min(n, b.size()));
            return b;
        };
    };
    return {
        {"cut4", cut(4)},
        {"cut16", cut(16)},
        {"cut60", cut(60)},
        {"cut300", cut(300)},
        {"cut4096", cut(4096)},
        {"half", cut(size / 2)},
        {"lastByteGone", cut(size - 1)},
        {"bitsFlipped",
         [](Bytes b) {
             // Alters every 61st byte from byte 13 on, so the first 13 bytes, where formats put
             // their marker, stay intact.
             for (std::size_t i = 13; i < b.size(); i += 61) b[i] ^= 0x5A;
             return b;
         }},
        {"headerKeptRestRandom",
         [](Bytes b) {
             // Keeps the first 64 bytes and the file's length; everything after is replaced by
             // noise with a fixed seed.
             const Bytes noise = fx::RandomBytes(b.size(), 99);
             std::copy(noise.begin() + 64, noise.end(), b.begin() + 64);
             return b;
         }},
    };
}

// Qt replaces invalid sequences on decoding, so the round trip returns the same bytes only for
// valid UTF-8; null fails.
bool IsValidUtf8(const char* text) {
    return text && QString::fromUtf8(text).toUtf8() == QByteArray(text);
}

// Every getter of a reader of a hostile file answers with values a real file could have.
void ExpectPlausible(quorvel::TagReader& r, double maxLength) {
    // Null or invalid text fails here, whatever the file held.
    for (const char* text : {r.type(), r.title(), r.artist(), r.album(), r.genre(), r.comment()}) {
        EXPECT_TRUE(IsValidUtf8(text));
    }
    // 0 stands for "unknown" and passes; any other rate or channel count must be within
    // media_limits.
    EXPECT_TRUE(r.sampleRate() == 0 || media_limits::PlausibleSampleRate(r.sampleRate()));
    EXPECT_TRUE(r.channels() == 0 || media_limits::PlausibleChannels(r.channels()));
    EXPECT_TRUE(std::isfinite(r.length()));
    EXPECT_GE(r.length(), 0.0);
    EXPECT_LE(r.length(), maxLength);
    EXPECT_GE(r.bitrate(), 0);
    EXPECT_LE(r.bitrate(), media_limits::kMaxBitrate);
}

// All three readers run inside one bounded call. Memory is measured around them, and whatever they
// return is checked afterwards.
void ReadEachWithin(const std::string& path, double maxLength) {
    const long peakBefore = PeakResidentKiB();
    std::unique_ptr<quorvel::TagReader> tags;
    std::unique_ptr<quorvel::PictureReader> picture;
    std::optional<quorvel::GainTags> gains;
    EXPECT_TRUE(ReturnsWithin([&] {
        tags = CreateTagReader(path);
        picture = CreatePictureReader(path);
        gains = ReadGainTags(path);
    })) << "a reader froze";
    // Growth of the peak since before the reads; the reads of small files should never come near
    // 128 MiB.
    EXPECT_LT(PeakResidentKiB() - peakBefore, kMaxGrowthKiB) << "memory sized by a header";
    if (tags) ExpectPlausible(*tags, maxLength);
    if (picture) {
        EXPECT_GE(picture->size(), 0);
        EXPECT_LE(picture->size(), media_limits::kMaxPictureBytes);
    }
    if (gains) {
        // Gains beyond ±60 dB, zero or negative peaks, and peaks above 100 count as values no real
        // file holds.
        for (double db : {gains->trackGainDb, gains->albumGainDb})
            EXPECT_TRUE(std::isnan(db) || std::fabs(db) <= 60.0) << db;
        for (double peak : {gains->trackPeak, gains->albumPeak})
            EXPECT_TRUE(std::isnan(peak) || (peak > 0.0 && peak <= 100.0)) << peak;
    }
}

fx::EncodeSpec TaggedTone(Codec codec) {
    fx::EncodeSpec encoding;
    encoding.codec = codec;
    // 440 Hz stereo for 1 s, which the 1.01 s limits rely on; Opus alone is encoded at 48000 Hz.
    encoding.tone = fx::Tone(codec == Codec::kOpus ? 48000 : 44100, 2, 440, 1.0);
    // Tags give each file a tag block, such as the Vorbis and Opus comment headers, for the
    // damages and made-up fields to hit.
    encoding.tags = {{"title", "Title"}, {"artist", "Artist"}, {"comment", "Comment"}};
    return encoding;
}

// FLAC and MP3 are not here; their damaged files are tested in tag_reader_test.
const Codec kCodecs[] = {Codec::kVorbis, Codec::kOpus, Codec::kAac,  Codec::kAlac, Codec::kWavPack,
                         Codec::kWav,    Codec::kAiff, Codec::kW64,  Codec::kWma};

TEST(HostileFiles, DamagedAndCutFilesOfEveryFormatAreRefusedOrReadPlausibly) {
    fx::TempDir dir;
    for (Codec codec : kCodecs) {
        // One source per codec, named by the enum's value; "damaged" is overwritten for each
        // damage.
        const std::string source = dir.file("source" + std::to_string(int(codec)));
        ASSERT_TRUE(fx::EncodeTone(source, TaggedTone(codec)));
        const Bytes good = fx::ReadBytes(source);
        for (const auto& [name, damage] : Damages(good.size())) {
            SCOPED_TRACE("codec " + std::to_string(int(codec)) + " " + name);
            const std::string path = dir.file("damaged");
            ASSERT_TRUE(fx::WriteBytes(path, damage(good)));
            // Damage can make a header claim any length, so only the global limit applies.
            ReadEachWithin(path, media_limits::kMaxTrackSeconds);
        }
    }
}

TEST(HostileFiles, MadeUpSizesAndCountsAreRefusedOrReadWithinTheFile) {
    fx::TempDir dir;
    for (const MadeUp& c : MadeUpCases()) {
        SCOPED_TRACE(c.name);
        // The source is re-encoded for each case, since the codec changes from case to case.
        const std::string source = dir.file("source");
        ASSERT_TRUE(fx::EncodeTone(source, TaggedTone(c.codec)));
        const std::string path = dir.file(c.name);
        const Bytes good = fx::ReadBytes(source);
        const Bytes madeUp = c.damage(good);
        // PutLe and PutBe write nothing when Find misses, so unchanged bytes mean the case tested
        // nothing.
        ASSERT_NE(madeUp, good) << "the field to overwrite was not found";
        ASSERT_TRUE(fx::WriteBytes(path, madeUp));
        ReadEachWithin(path, c.maxLength);
    }
}

// Chapters nested in chapters, each level a frame of its own, in the ID3v2 tag of an MP3.
TEST(HostileFiles, DeeplyNestedId3v2ChaptersAreRefused) {
    // A plain MP3 is written first; its bytes follow the hand-built tag below.
    fx::TempDir dir;
    const std::string path = dir.file("chapters.mp3");
    fx::Mp3Spec mp3;
    ASSERT_TRUE(fx::WriteMp3Tone(path, mp3));
    // ID3v2 sizes keep 7 bits per byte, high part first, so the largest is 2^28-1.
    auto synchsafe = [](Bytes& b, uint32_t n) {
        for (int shift : {21, 14, 7, 0}) b.push_back(uint8_t((n >> shift) & 0x7F));
    };
    // Written from the outside in: each chapter holds all the deeper ones.
    constexpr uint32_t kLevels = 60000;
    constexpr uint32_t kChapterBytes = 28;  // "CHAP", size, flags and id, 16 bytes of times
    // The frame size excludes the 10-byte frame header, so it is 18 body bytes ("c" with its NUL
    // and 16 bytes of times) plus 28 for each deeper frame. The innermost frame claims 18, the
    // outermost 59999*28+18 = 1,679,990.
    Bytes frames;
    frames.reserve(std::size_t{kLevels} * kChapterBytes);
    for (uint32_t level = 0; level < kLevels; ++level) {
        for (char c : {'C', 'H', 'A', 'P'}) frames.push_back(uint8_t(c));
        synchsafe(frames, (kLevels - 1 - level) * kChapterBytes + 18);
        // Two zero flag bytes, then the element id "c" with its terminating NUL.
        for (char c : {'\0', '\0', 'c', '\0'}) frames.push_back(uint8_t(c));
        frames.resize(frames.size() + 16, 0);
    }
    // An ID3v2.4 header with no flags; the tag's size is the 1,680,000 bytes of frames, well
    // within the synchsafe limit.
    Bytes file = {'I', 'D', '3', 4, 0, 0};
    synchsafe(file, static_cast<uint32_t>(frames.size()));
    file.insert(file.end(), frames.begin(), frames.end());
    const Bytes audio = fx::ReadBytes(path);
    file.insert(file.end(), audio.begin(), audio.end());
    ASSERT_TRUE(fx::WriteBytes(path, file));
    // The nested chapters must be refused outright, not read in part.
    EXPECT_EQ(CreateTagReader(path), nullptr);
    EXPECT_EQ(CreatePictureReader(path), nullptr);
}

// An ASF object whose record count is more than its bytes can hold: TagLib would read that
// many (empty) records from a file of a few kilobytes, a third of a second per file.
TEST(HostileFiles, AsfRecordCountsBeyondTheirObjectAreRefused) {
    // countAt is counted from the start of the object, that is, from its GUID; countBytes is the
    // width of the count field, 2 or 4.
    struct CountCase {
        const char* name;
        Bytes guid;
        std::size_t countAt;  // from the object's start
        int countBytes;
    };
    const CountCase cases[] = {
        {"ExtendedContentDescription",
         {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E,
          0xA8, 0x50},
         24, 2},
        {"CodecList",
         {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03,
          0x48, 0xF6},
         40, 4},
    };
    fx::TempDir dir;
    const std::string source = dir.file("source.wma");
    ASSERT_TRUE(fx::EncodeTone(source, TaggedTone(Codec::kWma)));
    const Bytes good = fx::ReadBytes(source);
    // The unaltered file must read, so a refusal below comes from the count alone.
    ASSERT_NE(CreateTagReader(source), nullptr);
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An index equal to the file size means the GUID was not found, which the next line turns
        // into a failure.
        const std::size_t at = Find(good, c.guid);
        ASSERT_LT(at, good.size()) << "the object is not in the file";
        Bytes madeUp = good;
        // Writes the largest value the field's width holds: 0xFFFF or 0xFFFFFFFF.
        PutLe(madeUp, at + c.countAt, c.countBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu, c.countBytes);
        const std::string path = dir.file(std::string(c.name) + ".wma");
        ASSERT_TRUE(fx::WriteBytes(path, madeUp));
        EXPECT_EQ(CreateTagReader(path), nullptr);
        EXPECT_EQ(CreatePictureReader(path), nullptr);
    }
}

}  // namespace
}  // namespace tags_test
