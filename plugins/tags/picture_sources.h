// The embedded pictures of each kind of tag, gathered in the order they are stored so that
// the picture reader can pick one.
#pragma once

#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tlist.h>

#include <vector>

namespace tags {

struct PictureCandidate {
    bool frontCover;
    TagLib::ByteVector bytes;
};
using PictureCandidates = std::vector<PictureCandidate>;

// FLAC picture blocks and METADATA_BLOCK_PICTURE of Vorbis comments.
void AddFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures,
                     PictureCandidates& out);
// ID3v2 APIC frames; null is no tag.
void AddId3v2Pictures(const TagLib::ID3v2::Tag* tag, PictureCandidates& out);
// APEv2 binary "Cover Art (...)" items: a file name ending in NUL, then the picture. Items
// come in key order, "Cover Art (Front)" marked as the front cover; null is no tag.
void AddApePictures(const TagLib::APE::Tag* tag, PictureCandidates& out);
// MP4 "covr" pictures, which carry no role; null is no tag.
void AddMp4Covers(const TagLib::MP4::Tag* tag, PictureCandidates& out);
// ASF "WM/Picture" attributes; null is no tag.
void AddAsfPictures(const TagLib::ASF::Tag* tag, PictureCandidates& out);

// The first front cover, else the first picture; null when there is none.
const PictureCandidate* ChoosePicture(const PictureCandidates& candidates);

}  // namespace tags
