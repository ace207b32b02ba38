// The "tagger" of the tags plugin on FLAC and MP3 files written and tagged by the test.
#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <QCryptographicHash>
#include <QString>
#include <filesystem>

#include "audio_fixtures.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

namespace fx = quorvel::fixtures;

enum class Kind { kFlac, kMp3 };

// 1.5 s, so FLAC's length can be checked exactly and MP3's within a frame or so.
fx::ToneSpec Tone(int rate, int channels) {
    fx::ToneSpec tone;
    tone.sampleRate = rate;
    tone.channels = channels;
    tone.seconds = 1.5;
    return tone;
}

// kbps is used only for MP3; FLAC ignores it.
bool WriteTone(Kind kind, const std::string& path, int rate, int channels, int kbps = 128) {
    if (kind == Kind::kFlac) return fx::WriteFlacTone(path, Tone(rate, channels));
    fx::Mp3Spec params;
    params.tone = Tone(rate, channels);
    params.kbps = kbps;
    return fx::WriteMp3Tone(path, params);
}

// TagLib::String otherwise takes a char pointer as Latin-1, which would garble the non-ASCII test
// texts.
TagLib::String Utf8(const char* text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// Non-ASCII letters and a character outside Latin-1 check that texts come back as UTF-8, byte for
// byte.
void FillTag(TagLib::Tag* tag) {
    tag->setTitle(Utf8("Tïtle ☃"));
    tag->setArtist(Utf8("Ärtist"));
    tag->setAlbum(Utf8("Album"));
    tag->setGenre(Utf8("Ambient"));
    tag->setComment(Utf8("A comment"));
    tag->setTrack(7);
    tag->setYear(2021);
}

// Opens the written tone with TagLib and saves the tags into the same file.
bool TagFile(Kind kind, const std::string& path) {
    if (kind == Kind::kFlac) {
        TagLib::FLAC::File file(path.c_str());
        FillTag(file.tag());
        return file.save();
    }
    TagLib::MPEG::File file(path.c_str());
    FillTag(file.tag());
    return file.save();
}

// Lower-case hex of the SHA-1 of the whole file: 40 characters.
std::string Sha1Of(const std::string& path) {
    const auto bytes = fx::ReadBytes(path);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().toStdString();
}

bool IsValidUtf8(const char* text) {
    return text && QString::fromUtf8(text).toUtf8() == QByteArray(text);
}

// Calls every getter; texts must be non-null UTF-8 whatever the file held.
void ExpectWellFormed(quorvel::TagReader& r) {
    for (const char* text : {r.type(), r.title(), r.artist(), r.album(), r.genre(), r.comment(),
                             r.fileName(), r.filePath(), r.fileExtension(), r.sha1()}) {
        EXPECT_TRUE(IsValidUtf8(text));
    }
    // The numeric getters are called only to show they run on any file; their values are
    // discarded.
    r.trackNumber(), r.year(), r.bitrate(), r.sampleRate(), r.channels(), r.length(), r.fileSize();
}

struct TaggedCase {
    const char* name;
    Kind kind;
    int rate;
    int channels;
    const char* file;
    int kbps = 0;  // MP3: the constant bit rate encoded
};

class TaggedFileTest : public testing::TestWithParam<TaggedCase> {};

// Writes the tone, then tags it, so fileSize and sha1 are checked against the tagged file.
TEST_P(TaggedFileTest, ReportsTagsPropertiesAndFileFacts) {
    const TaggedCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = dir.file(c.file);
    ASSERT_TRUE(WriteTone(c.kind, path, c.rate, c.channels, c.kbps));
    ASSERT_TRUE(TagFile(c.kind, path));

    auto r = CreateTagReader(path);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->type(), c.kind == Kind::kFlac ? "FLAC" : "MP3");
    EXPECT_STREQ(r->title(), "Tïtle ☃");
    EXPECT_STREQ(r->artist(), "Ärtist");
    EXPECT_STREQ(r->album(), "Album");
    EXPECT_STREQ(r->genre(), "Ambient");
    EXPECT_STREQ(r->comment(), "A comment");
    EXPECT_EQ(r->trackNumber(), 7);
    EXPECT_EQ(r->year(), 2021);
    EXPECT_EQ(r->sampleRate(), c.rate);
    EXPECT_EQ(r->channels(), c.channels);
    if (c.kind == Kind::kFlac) {
        EXPECT_DOUBLE_EQ(r->length(), 1.5);  // exact from the stream's sample count
        EXPECT_GT(r->bitrate(), 0);
        // Below raw PCM at 16 bits: 44100*2*16/1000 = 1411 kbps for the stereo case.
        EXPECT_LT(r->bitrate(), c.rate * c.channels * 16 / 1000);
    } else {
        EXPECT_NEAR(r->length(), 1.5, 0.1);  // whole frames plus the encoder's delay
        // The average over the stream, which the short file's header frame lifts a little.
        EXPECT_NEAR(r->bitrate(), c.kbps, 3);
    }
    // The size on disk after tagging, not the size of the audio alone.
    EXPECT_EQ(r->fileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_STREQ(r->fileName(), c.file);
    EXPECT_EQ(r->filePath(), path);
    // std::filesystem keeps the dot, the case and only the last suffix: "Mono Tone.FLAC" gives
    // ".FLAC", "a.b.mp3" gives ".mp3".
    EXPECT_STREQ(r->fileExtension(), std::filesystem::path(c.file).extension().c_str());
    const std::string expected = Sha1Of(path);
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(r->sha1(), expected);
    EXPECT_EQ(r->sha1(), expected);  // computed once, then kept
}

// The cases cover a space in the name, an upper-case extension, a name with several dots, and MP3
// at 64 kbps with 22050 Hz mono.
INSTANTIATE_TEST_SUITE_P(
    Formats, TaggedFileTest,
    testing::Values(TaggedCase{"FlacStereo", Kind::kFlac, 44100, 2, "tone.flac"},
                    TaggedCase{"FlacMono48k", Kind::kFlac, 48000, 1, "Mono Tone.FLAC"},
                    TaggedCase{"Mp3Stereo", Kind::kMp3, 44100, 2, "tone.mp3", 128},
                    TaggedCase{"Mp3Mono22k", Kind::kMp3, 22050, 1, "a.b.mp3", 64}),
    [](const auto& info) { return std::string(info.param.name); });

// The format comes from the content: names lie, tags come first, extensions may be absent.
TEST(TagReaderTest, RecognisesFormatByContentNotByName) {
    struct Case {
        const char* file;
        Kind kind;
        size_t id3Padding;  // 0: none
        const char* type;
        const char* extension;
    };
    // The type follows the content and the extension follows the name: FLAC under .mp3, MP3 under
    // .flac, no extension at all, and ID3v2 tags with 100 or 300 bytes of padding placed before
    // either format.
    const Case cases[] = {
        {"flac_named.mp3", Kind::kFlac, 0, "FLAC", ".mp3"},
        {"id3_before.flac", Kind::kFlac, 100, "FLAC", ".flac"},
        {"mp3_named.flac", Kind::kMp3, 0, "MP3", ".flac"},
        {"no_extension", Kind::kMp3, 0, "MP3", ""},
        {"padded_tag.mp3", Kind::kMp3, 300, "MP3", ".mp3"},
    };
    fx::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(WriteTone(c.kind, path, 44100, 2));
        if (c.id3Padding) {
            // The tag is put before the stream, so the format must be found past it.
            ASSERT_TRUE(fx::PrependId3v2(path, c.id3Padding));
        }
        auto r = CreateTagReader(path);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->type(), c.type);
        EXPECT_STREQ(r->fileExtension(), c.extension);
        // Untagged: empty texts, no number.
        EXPECT_STREQ(r->title(), "");
        EXPECT_STREQ(r->artist(), "");
        EXPECT_EQ(r->trackNumber(), 0);
        EXPECT_EQ(r->year(), 0);
        // The sample rate is still read from the stream behind the prepended tag.
        EXPECT_EQ(r->sampleRate(), 44100);
    }
}

// 0xFF is not valid UTF-8: fileName shows it as U+FFFD (EF BF BD), while filePath returns the
// bytes as given so the file can still be opened.
TEST(TagReaderTest, FileNameWithInvalidUtf8IsShownValidAndThePathKeptAsGiven) {
    fx::TempDir dir;
    const std::string path = dir.file("bad\xff name.flac");
    ASSERT_TRUE(WriteTone(Kind::kFlac, path, 44100, 2));
    auto r = CreateTagReader(path);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->fileName(), "bad\xEF\xBF\xBD name.flac");
    EXPECT_EQ(r->filePath(), path);
}

// Damaged input gives no reader, or a reader whose every getter still behaves.
TEST(TagReaderTest, DamagedFilesGiveNullOrAWellFormedReaderWithoutCrashing) {
    fx::TempDir dir;
    const std::string flac = dir.file("good.flac"), mp3 = dir.file("good.mp3");
    ASSERT_TRUE(WriteTone(Kind::kFlac, flac, 44100, 2));
    ASSERT_TRUE(TagFile(Kind::kFlac, flac));
    ASSERT_TRUE(WriteTone(Kind::kMp3, mp3, 44100, 2));
    ASSERT_TRUE(TagFile(Kind::kMp3, mp3));
    const auto flacBytes = fx::ReadBytes(flac), mp3Bytes = fx::ReadBytes(mp3);
    // Cuts to min(n, size); a cut longer than the file keeps it whole.
    auto cut = [](const std::vector<uint8_t>& b, size_t n) {
        return std::vector<uint8_t>(b.begin(), b.begin() + std::min(n, b.size()));
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    for (size_t n : {4, 8, 42, 100, 1000}) {
        damaged.push_back({"flac_cut_" + std::to_string(n), cut(flacBytes, n)});
        damaged.push_back({"mp3_cut_" + std::to_string(n), cut(mp3Bytes, n)});
    }
    damaged.push_back({"flac_half", cut(flacBytes, flacBytes.size() / 2)});
    damaged.push_back({"mp3_half", cut(mp3Bytes, mp3Bytes.size() / 2)});
    auto flacJunk = fx::RandomBytes(5000, 7);
    // A FLAC marker followed by 4996 random bytes.
    std::copy_n("fLaC", 4, flacJunk.begin());
    damaged.push_back({"flac_magic_then_junk", flacJunk});
    // Only the 10-byte ID3v2.4 header, claiming the largest synchsafe size (2^28-1 bytes), with
    // nothing after it.
    damaged.push_back({"id3_claims_huge_tag", {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}});
    auto flipped = flacBytes;
    // Alters every 97th byte from byte 8 on, leaving the "fLaC" marker intact.
    for (size_t i = 8; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
    damaged.push_back({"flac_bits_flipped", flipped});
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(fx::WriteBytes(path, bytes));
        if (auto r = CreateTagReader(path)) ExpectWellFormed(*r);
        if (auto p = CreatePictureReader(path)) {
            // Only the picture's size is checked; its bytes may be anything.
            EXPECT_GE(p->size(), 0);
        }
    }
}

TEST(TagReaderTest, EmptyRandomMissingAndFolderPathsGiveNoReader) {
    fx::TempDir dir;
    // A path that does not exist and the temporary directory itself.
    std::vector<std::string> paths = {dir.file("missing.flac"), dir.path()};
    ASSERT_TRUE(fx::WriteBytes(dir.file("empty.mp3"), {}));
    paths.push_back(dir.file("empty.mp3"));
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const std::string path = dir.file("random" + std::to_string(seed) + ".mp3");
        // Sizes grow as 64*seed²: 64 bytes for seed 1 up to 16384 for seed 16. The fixed seeds
        // make the bytes, and so the outcome, the same on every run.
        ASSERT_TRUE(fx::WriteBytes(path, fx::RandomBytes(64 * seed * seed, seed)));
        paths.push_back(path);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CreateTagReader(path), nullptr);
        EXPECT_EQ(CreatePictureReader(path), nullptr);
    }
}

}  // namespace
}  // namespace tags_test
