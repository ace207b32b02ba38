// The "apic" reader on files of every format the player plays besides FLAC and MP3: the
// MP4 cover as ffmpeg embeds it, the others' pictures written by TagLib where each format
// keeps them (Vorbis comment, APEv2 item, ID3v2 chunk, ASF attribute).
#include <gtest/gtest.h>
#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cstring>
#include <functional>

#include "audio_fixtures.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

namespace fx = quorvel::fixtures;
using fx::Codec;

// A 1x1 PNG, which ffmpeg accepts as a picture stream to embed.
const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A JPEG start marker and random bytes, NULs among them.
TagLib::ByteVector PictureBytes(uint32_t seed) {
    // The length grows with the seed (seed 1 gives 753 bytes, seed 2 gives 806), so two pictures
    // differ in size as well as content. The cover test rebuilds seed 2 to get its expected bytes,
    // so it relies on the bytes depending on the seed alone.
    auto bytes = fx::RandomBytes(700 + seed * 53, seed);
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF, 0xE0};
    std::copy(std::begin(soi), std::end(soi), bytes.begin());
    return TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<unsigned>(bytes.size()));
}

// One picture to store: front or back cover, and the seed its bytes are made from.
struct Stored {
    bool front;
    uint32_t seed;
};

// A FLAC picture block, the form Vorbis comments carry in Ogg Vorbis and Opus. It is returned as a
// raw pointer to be handed to the tag's addPicture.
TagLib::FLAC::Picture* XiphPicture(const Stored& s) {
    auto* p = new TagLib::FLAC::Picture;
    p->setType(s.front ? TagLib::FLAC::Picture::FrontCover : TagLib::FLAC::Picture::BackCover);
    p->setMimeType("image/jpeg");
    p->setData(PictureBytes(s.seed));
    return p;
}

// An ID3v2 APIC frame with the same type, MIME type and bytes as the Xiph picture made from the
// same Stored.
TagLib::ID3v2::AttachedPictureFrame* Apic(const Stored& s) {
    using Frame = TagLib::ID3v2::AttachedPictureFrame;
    auto* frame = new Frame;
    frame->setType(s.front ? Frame::FrontCover : Frame::BackCover);
    frame->setMimeType("image/jpeg");
    frame->setPicture(PictureBytes(s.seed));
    return frame;
}

// Opens the file, appends each picture to its Xiph comment in the order given, and writes it back;
// the result is the save's success.
template <typename File>
bool AddXiphPictures(const std::string& path, const std::vector<Stored>& pictures) {
    File file(path.c_str());
    for (const Stored& s : pictures) file.tag()->addPicture(XiphPicture(s));
    return file.save();
}

// WavPack keeps pictures as binary APEv2 items keyed by cover type, so each Stored gets its own
// key, and a second picture of the same type would take the first one's item.
bool AddApePictures(const std::string& path, const std::vector<Stored>& pictures) {
    TagLib::WavPack::File file(path.c_str());
    for (const Stored& s : pictures) {
        const char* key = s.front ? "Cover Art (Front)" : "Cover Art (Back)";
        // The item value is a file name, then a NUL, then the image bytes.
        TagLib::ByteVector value("cover.jpg");
        value.append('\0');
        value.append(PictureBytes(s.seed));
        // APETag(true) creates the APEv2 tag when the file has none; the last argument marks the
        // item as binary.
        file.APETag(true)->setItem(key, TagLib::APE::Item(key, value, true));
    }
    return file.save();
}

// Used for WAV and AIFF, whose ID3v2 tag sits in a chunk of the file.
template <typename File>
bool AddId3v2Pictures(const std::string& path, const std::vector<Stored>& pictures) {
    File file(path.c_str());
    for (const Stored& s : pictures) file.tag()->addFrame(Apic(s));
    return file.save();
}

// WMA pictures are WM/Picture attributes; each call adds another one, so the back and front covers
// both stay, in stored order.
bool AddAsfPictures(const std::string& path, const std::vector<Stored>& pictures) {
    TagLib::ASF::File file(path.c_str());
    for (const Stored& s : pictures) {
        TagLib::ASF::Picture p;
        p.setType(s.front ? TagLib::ASF::Picture::FrontCover : TagLib::ASF::Picture::BackCover);
        p.setMimeType("image/jpeg");
        p.setPicture(PictureBytes(s.seed));
        file.tag()->addAttribute("WM/Picture", TagLib::ASF::Attribute(p));
    }
    return file.save();
}

using AddPictures = std::function<bool(const std::string&, const std::vector<Stored>&)>;

// One format under test: its display name, the codec the fixture encodes, the file name in the
// temporary folder, and how pictures get into the file.
struct CoverCase {
    const char* name;
    Codec codec;
    const char* file;
    AddPictures add;  // null: the format's cover is embedded by ffmpeg (the PNG)
    friend void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }
};

// Encodes a short tone titled "With cover". For a case without an add function, asking for a cover
// makes the encoder embed the PNG written beside the file. Returns the path, or an empty string on
// any failure.
std::string Encode(const fx::TempDir& dir, const CoverCase& c, bool withCover) {
    fx::EncodeSpec encoding;
    encoding.codec = c.codec;
    // Opus is encoded at 48 kHz, every other format at 44.1 kHz.
    encoding.tone = fx::Tone(c.codec == Codec::kOpus ? 48000 : 44100, 2, 440, 0.3);
    encoding.tags = {{"title", "With cover"}};
    const std::string path = dir.file(c.file);
    if (withCover && !c.add) {
        encoding.coverPath = dir.file("cover.png");
        if (!fx::WriteBytes(encoding.coverPath, kPng)) return "";
    }
    return fx::EncodeTone(path, encoding) ? path : "";
}

// Copies the reader's picture out; a size of zero or less, or a null data pointer, gives an empty
// vector.
std::vector<uint8_t> Bytes(quorvel::PictureReader& reader) {
    if (reader.size() <= 0 || !reader.data()) return {};
    const auto* data = static_cast<const uint8_t*>(reader.data());
    return std::vector<uint8_t>(data, data + reader.size());
}

class CoverTest : public testing::TestWithParam<CoverCase> {};

// The back cover is stored first (seed 1) and the front second (seed 2). The reader must pass over
// the back and return exactly the seed-2 bytes, or the PNG where the encoder embedded it.
TEST_P(CoverTest, GivesTheFrontCoverAfterABackCoverAsStored) {
    const CoverCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = Encode(dir, c, true);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> expected = kPng;
    if (c.add) {
        ASSERT_TRUE(c.add(path, {{false, 1}, {true, 2}}));
        const TagLib::ByteVector front = PictureBytes(2);
        expected.assign(front.begin(), front.end());
    }
    auto reader = CreatePictureReader(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(Bytes(*reader), expected);
    // Writing the pictures kept the tags readable.
    auto tags = CreateTagReader(path);
    ASSERT_NE(tags, nullptr);
    EXPECT_STREQ(tags->title(), "With cover");
}

// The same formats with no picture stored: a reader is still created, and it reports size zero.
TEST_P(CoverTest, FileWithoutPicturesGivesAnEmptyPicture) {
    const CoverCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = Encode(dir, c, false);
    ASSERT_FALSE(path.empty());
    auto reader = CreatePictureReader(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->size(), 0);
}

// Each case is named after its name field, so a failure reads like
// Formats/CoverTest.FileWithoutPicturesGivesAnEmptyPicture/Wma.
INSTANTIATE_TEST_SUITE_P(
    Formats, CoverTest,
    testing::Values(
        CoverCase{"Vorbis", Codec::kVorbis, "a.ogg", AddXiphPictures<TagLib::Ogg::Vorbis::File>},
        CoverCase{"Opus", Codec::kOpus, "a.opus", AddXiphPictures<TagLib::Ogg::Opus::File>},
        CoverCase{"Aac", Codec::kAac, "a.m4a", nullptr},
        CoverCase{"Alac", Codec::kAlac, "b.m4a", nullptr},
        CoverCase{"WavPack", Codec::kWavPack, "a.wv", AddApePictures},
        CoverCase{"Wav", Codec::kWav, "a.wav", AddId3v2Pictures<TagLib::RIFF::WAV::File>},
        CoverCase{"Aiff", Codec::kAiff, "a.aiff", AddId3v2Pictures<TagLib::RIFF::AIFF::File>},
        CoverCase{"Wma", Codec::kWma, "a.wma", AddAsfPictures}),
    [](const auto& info) { return std::string(info.param.name); });

// Wave64 has no entry in the cases above: it is encoded without a cover and only checked to give
// an empty picture.
TEST(CoverTest, Wave64HoldsNoPictures) {
    fx::TempDir dir;
    fx::EncodeSpec encoding;
    encoding.codec = Codec::kW64;
    encoding.tone = fx::Tone(44100, 2, 440, 0.3);
    const std::string path = dir.file("a.w64");
    ASSERT_TRUE(fx::EncodeTone(path, encoding));
    auto reader = CreatePictureReader(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->size(), 0);
}

}  // namespace
}  // namespace tags_test
