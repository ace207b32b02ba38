// The "tagger" on files of every format the player plays besides FLAC and MP3, encoded and
// tagged by ffmpeg (or wavpack) at run time: type code, tags and audio properties.
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <filesystem>

#include "audio_fixtures.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

namespace fx = quorvel::fixtures;
using fx::Codec;

// The tags every encoding is asked to write; the non-ASCII title and artist check that such text
// comes back unchanged.
const std::vector<std::pair<std::string, std::string>> kTags = {
    {"title", "Tïtle ☃"}, {"artist", "Ärtist"},     {"album", "Album"},
    {"genre", "Ambient"}, {"date", "2021"},         {"track", "7"},
    {"comment", "A comment"}};

// kText: title and comment only (ffmpeg writes AIFF's NAME and ANNO chunks, but an AUTH
// chunk only for an "author").
enum class Tags { kAll, kText, kNone };

// One encoding: format and tone shape, the file name, the type code the reader must report, which
// tags survive, a length tolerance, and the range in kbps the reported bitrate must fall in.
struct FormatCase {
    const char* name;
    Codec codec;
    int rate;
    int channels;
    int bits;
    const char* file;
    const char* type;
    Tags tags;
    double lengthTolerance;  // 0: the exact tone length
    int minKbps, maxKbps;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class EncodedFormatTest : public testing::TestWithParam<FormatCase> {};

// Encodes a 1.5 s, 440 Hz tone with light noise and all of kTags, then checks each field the tag
// reader exposes against the case.
TEST_P(EncodedFormatTest, ReportsTypeTagsAndProperties) {
    const FormatCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = dir.file(c.file);
    fx::EncodeSpec encoding;
    encoding.codec = c.codec;
    encoding.tone = fx::Tone(c.rate, c.channels, 440, 1.5);
    encoding.tone.bits = c.bits;
    encoding.tone.noise = 0.05;  // so that lossy encoders spend what they would on music
    encoding.tags = kTags;
    ASSERT_TRUE(fx::EncodeTone(path, encoding));

    auto r = CreateTagReader(path);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->type(), c.type);
    if (c.tags != Tags::kNone) {
        EXPECT_STREQ(r->title(), "Tïtle ☃");
        EXPECT_STREQ(r->comment(), "A comment");
    }
    if (c.tags == Tags::kAll) {
        EXPECT_STREQ(r->artist(), "Ärtist");
        EXPECT_STREQ(r->album(), "Album");
        EXPECT_STREQ(r->genre(), "Ambient");
        EXPECT_EQ(r->trackNumber(), 7);
        EXPECT_EQ(r->year(), 2021);
    } else {
        EXPECT_STREQ(r->album(), "");
        EXPECT_EQ(r->trackNumber(), 0);
        EXPECT_EQ(r->year(), 0);
    }
    EXPECT_EQ(r->sampleRate(), c.rate);
    EXPECT_EQ(r->channels(), c.channels);
    // Cases with tolerance 0 must report exactly 1.5 s; AAC allows 0.05 s, WMA 0.1 s and ALAC
    // 0.001 s.
    if (c.lengthTolerance == 0) {
        EXPECT_NEAR(r->length(), 1.5, 1e-9);  // from a sample count, not rounded milliseconds
    } else {
        EXPECT_NEAR(r->length(), 1.5, c.lengthTolerance);
    }
    EXPECT_GE(r->bitrate(), c.minKbps);
    EXPECT_LE(r->bitrate(), c.maxKbps);
    // The reported size must match the size on disk to the byte.
    EXPECT_EQ(r->fileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    // Only the length is checked: 40 characters, the length of a SHA-1 written in hex.
    EXPECT_EQ(std::string(r->sha1()).size(), 40u);
}

// Uncompressed rates: rate x channels x bits.
constexpr int kCd = 44100 * 2 * 16 / 1000;

// PCM cases pin the bitrate exactly: kCd is 1411, Wav24Six is 48 x 6 x 24 = 6912 and W64Mono24 is
// 96 x 24 = 2304. Lossless cases take their raw rate as the ceiling, and lossy ones a range.
INSTANTIATE_TEST_SUITE_P(
    Formats, EncodedFormatTest,
    testing::Values(
        FormatCase{"Vorbis", Codec::kVorbis, 44100, 2, 16, "a.ogg", "OGG", Tags::kAll, 0, 60, 250},
        FormatCase{"VorbisMono", Codec::kVorbis, 22050, 1, 16, "m.ogg", "OGG", Tags::kAll, 0, 20,
                   200},
        FormatCase{"Opus", Codec::kOpus, 48000, 2, 16, "a.opus", "OPUS", Tags::kAll, 0, 60, 140},
        FormatCase{"Aac", Codec::kAac, 44100, 2, 16, "a.m4a", "M4A", Tags::kAll, 0.05, 90, 180},
        FormatCase{"Alac", Codec::kAlac, 44100, 2, 16, "b.m4a", "M4A", Tags::kAll, 0.001, 50,
                   kCd},
        FormatCase{"Alac24Mono", Codec::kAlac, 48000, 1, 24, "c.m4a", "M4A", Tags::kAll, 0.001,
                   50, 48 * 24},
        FormatCase{"WavPack", Codec::kWavPack, 44100, 2, 16, "a.wv", "WV", Tags::kAll, 0, 50,
                   kCd},
        FormatCase{"WavPack24", Codec::kWavPack, 96000, 2, 24, "b.wv", "WV", Tags::kAll, 0, 50,
                   96 * 2 * 24},
        FormatCase{"Wav16", Codec::kWav, 44100, 2, 16, "a.wav", "WAV", Tags::kAll, 0, kCd, kCd},
        FormatCase{"Wav24Six", Codec::kWav, 48000, 6, 24, "b.wav", "WAV", Tags::kAll, 0,
                   48 * 6 * 24, 48 * 6 * 24},
        FormatCase{"Aiff", Codec::kAiff, 44100, 2, 16, "a.aiff", "AIFF", Tags::kText, 0, kCd, kCd},
        FormatCase{"W64", Codec::kW64, 44100, 2, 16, "a.w64", "W64", Tags::kNone, 0, kCd, kCd},
        FormatCase{"W64Mono24", Codec::kW64, 96000, 1, 24, "b.w64", "W64", Tags::kNone, 0,
                   96 * 24, 96 * 24},
        FormatCase{"Wma", Codec::kWma, 44100, 2, 16, "a.wma", "WMA", Tags::kAll, 0.1, 100, 160}),
    [](const auto& info) { return std::string(info.param.name); });

// The format comes from the content, whatever the name says.
TEST(EncodedFormats, TypeIsDecidedByContentNotByName) {
    // Each codec is written under a .mp3 name. The type must follow the content, while
    // fileExtension still reports the name's .mp3.
    const std::pair<Codec, const char*> cases[] = {
        {Codec::kVorbis, "OGG"}, {Codec::kWav, "WAV"}, {Codec::kAlac, "M4A"},
        {Codec::kW64, "W64"},    {Codec::kWma, "WMA"}};
    fx::TempDir dir;
    for (const auto& [codec, type] : cases) {
        SCOPED_TRACE(type);
        const std::string path = dir.file(std::string("named_") + type + ".mp3");
        fx::EncodeSpec encoding;
        encoding.codec = codec;
        encoding.tone = fx::Tone(44100, 2, 440, 0.3);
        ASSERT_TRUE(fx::EncodeTone(path, encoding));
        auto r = CreateTagReader(path);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->type(), type);
        EXPECT_STREQ(r->fileExtension(), ".mp3");
    }
}

// A WAV's ID3v2 chunk comes first; its RIFF INFO list fills what the ID3v2 tag lacks.
TEST(EncodedFormats, WavId3v2TagWinsOverInfoListFieldByField) {
    fx::TempDir dir;
    const std::string path = dir.file("both.wav");
    fx::EncodeSpec encoding;
    encoding.codec = Codec::kWav;
    encoding.tone = fx::Tone(44100, 2, 440, 0.3);
    encoding.tags = {{"title", "Info title"}, {"artist", "Info artist"}, {"comment", "Info note"}};
    ASSERT_TRUE(fx::EncodeTone(path, encoding));
    {
        // Scoped so the TagLib file is saved and released before the tag reader opens the same
        // path.
        TagLib::RIFF::WAV::File file(path.c_str());
        // Only title and year go into the ID3v2 tag. The title checks that ID3v2 wins where both
        // tags have a value, the artist that the INFO list fills the gap, and 1999 that a field
        // only ID3v2 holds comes through.
        file.ID3v2Tag()->setTitle("Id3 title");
        file.ID3v2Tag()->setYear(1999);
        ASSERT_TRUE(file.save());
    }
    auto r = CreateTagReader(path);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->title(), "Id3 title");
    EXPECT_STREQ(r->artist(), "Info artist");
    EXPECT_EQ(r->year(), 1999);
}

}  // namespace
}  // namespace tags_test
