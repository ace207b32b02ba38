// The "apic" reader of the tags plugin: which embedded picture it picks, and its bytes.
#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <cstring>

#include "audio_fixtures.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

namespace fx = quorvel::fixtures;

// Where a picture is stored: a FLAC picture block, a picture inside the FLAC's Vorbis comment, or
// an ID3v2 frame.
enum class Place { kFlacBlock, kFlacComment, kId3v2 };
// kOther maps to the "Other" picture type; only kFront should be preferred by the reader.
enum class Role { kFront, kBack, kOther };

struct Picture {
    Place place;
    Role role;
    uint32_t seed;  // the picture's bytes: a JPEG start marker and random bytes
};

// The length 500 + 37*seed differs per seed (seed 2 gives 574 bytes), so a wrong pick already
// fails the size check. The first 4 random bytes are replaced by a JPEG start marker.
std::vector<uint8_t> PictureBytes(uint32_t seed) {
    auto bytes = fx::RandomBytes(500 + seed * 37, seed);
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF, 0xE0};
    std::copy(std::begin(soi), std::end(soi), bytes.begin());
    return bytes;
}

TagLib::ByteVector ToByteVector(const std::vector<uint8_t>& b) {
    // TagLib's length parameter is unsigned, hence the cast; pictures here are a few hundred
    // bytes.
    return TagLib::ByteVector(reinterpret_cast<const char*>(b.data()),
                              static_cast<unsigned>(b.size()));
}

// Maps Role to the FLAC picture type: back to BackCover, front to FrontCover, anything else to
// Other.
TagLib::FLAC::Picture* FlacPicture(const Picture& p) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(p.role == Role::kFront  ? TagLib::FLAC::Picture::FrontCover
                     : p.role == Role::kBack ? TagLib::FLAC::Picture::BackCover
                                             : TagLib::FLAC::Picture::Other);
    picture->setMimeType("image/jpeg");
    picture->setData(ToByteVector(PictureBytes(p.seed)));
    return picture;
}

// The same mapping as FlacPicture, for an ID3v2 APIC frame.
TagLib::ID3v2::AttachedPictureFrame* Apic(const Picture& p) {
    using Frame = TagLib::ID3v2::AttachedPictureFrame;
    auto* frame = new Frame;
    frame->setType(p.role == Role::kFront  ? Frame::FrontCover
                   : p.role == Role::kBack ? Frame::BackCover
                                           : Frame::Other);
    frame->setMimeType("image/jpeg");
    frame->setPicture(ToByteVector(PictureBytes(p.seed)));
    return frame;
}

// For FLAC, each picture goes where its Place says and a kId3v2 picture is dropped. For MP3, every
// picture goes into the ID3v2 tag, whatever its Place.
bool WriteWithPictures(bool flac, const std::string& path, const std::vector<Picture>& pictures) {
    fx::ToneSpec tone;
    // 0.5 s is enough audio for a valid file; the pictures make up most of the bytes.
    tone.seconds = 0.5;
    if (flac) {
        if (!fx::WriteFlacTone(path, tone)) return false;
        TagLib::FLAC::File file(path.c_str());
        for (const Picture& p : pictures) {
            if (p.place == Place::kFlacBlock) file.addPicture(FlacPicture(p));
            // The true argument creates the Vorbis comment when the file has none yet.
            if (p.place == Place::kFlacComment) file.xiphComment(true)->addPicture(FlacPicture(p));
        }
        return file.save();
    }
    fx::Mp3Spec params;
    params.tone = tone;
    if (!fx::WriteMp3Tone(path, params)) return false;
    TagLib::MPEG::File file(path.c_str());
    // Frames are added in the order of the list, so "first" in the cases means first in this list.
    for (const Picture& p : pictures) file.ID3v2Tag(true)->addFrame(Apic(p));
    return file.save();
}

struct Case {
    const char* name;
    bool flac;
    std::vector<Picture> pictures;
    int expectedSeed;  // 0: no picture
};

class PictureChoiceTest : public testing::TestWithParam<Case> {};

TEST_P(PictureChoiceTest, ReturnsFrontCoverElseFirstPictureBytesAsStored) {
    const Case& c = GetParam();
    fx::TempDir dir;
    const std::string path = dir.file(c.flac ? "art.flac" : "art.mp3");
    ASSERT_TRUE(WriteWithPictures(c.flac, path, c.pictures));
    auto reader = CreatePictureReader(path);
    ASSERT_NE(reader, nullptr);
    // With no picture the reader still exists, and a size of 0 or less means "none".
    if (c.expectedSeed == 0) {
        EXPECT_LE(reader->size(), 0);
        return;
    }
    const auto expected = PictureBytes(static_cast<uint32_t>(c.expectedSeed));
    // Sizes must match before the memcmp, which reads expected.size() bytes from data().
    ASSERT_EQ(reader->size(), static_cast<int32_t>(expected.size()));
    ASSERT_NE(reader->data(), nullptr);
    EXPECT_EQ(std::memcmp(reader->data(), expected.data(), expected.size()), 0);
}

// Every seed is used once, so the seed alone identifies the picked picture.
// FlacFrontInVorbisComment expects a front cover inside the comment to win over a back cover in a
// block, so the reader must look in both places.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureChoiceTest,
    testing::Values(
        Case{"FlacFrontAfterBack",
             true,
             {{Place::kFlacBlock, Role::kBack, 1}, {Place::kFlacBlock, Role::kFront, 2}},
             2},
        Case{"FlacNoFrontTakesFirst",
             true,
             {{Place::kFlacBlock, Role::kOther, 3}, {Place::kFlacBlock, Role::kBack, 4}},
             3},
        Case{"FlacFrontInVorbisComment",
             true,
             {{Place::kFlacBlock, Role::kBack, 5}, {Place::kFlacComment, Role::kFront, 6}},
             6},
        Case{"FlacWithoutPictures", true, {}, 0},
        Case{"Mp3FrontAfterBack",
             false,
             {{Place::kId3v2, Role::kBack, 7}, {Place::kId3v2, Role::kFront, 8}},
             8},
        Case{"Mp3OnlyOther", false, {{Place::kId3v2, Role::kOther, 9}}, 9},
        Case{"Mp3WithoutPictures", false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tags_test
