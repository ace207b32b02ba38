/*
 * Converts the pictures of each tag kind into PictureCandidates, each with a front-cover flag,
 * appended in stored order. No adder clears `out`, so one list can gather several tags, and among
 * equals the earlier tag ranks first. ChoosePicture then scans that combined list.
 */
#include "picture_sources.h"

#include <taglib/asfattribute.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/mp4coverart.h>

namespace tags {

void AddFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures,
                     PictureCandidates& out) {
    // Null entries in TagLib's list are skipped.
    for (const TagLib::FLAC::Picture* p : pictures) {
        if (p) out.push_back({p->type() == TagLib::FLAC::Picture::FrontCover, p->data()});
    }
}

void AddId3v2Pictures(const TagLib::ID3v2::Tag* tag, PictureCandidates& out) {
    if (!tag) return;
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        // A frame listed under "APIC" that is not an AttachedPictureFrame is skipped by the failed
        // cast.
        const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!apic) continue;
        out.push_back(
            {apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover, apic->picture()});
    }
}

void AddApePictures(const TagLib::APE::Tag* tag, PictureCandidates& out) {
    if (!tag) return;
    // TagLib keeps item keys in upper case.
    const TagLib::String prefix = "COVER ART (";
    // itemListMap is a sorted map, so items come in key order. "COVER ART (BACK)" comes before
    // "COVER ART (FRONT)", and the front flag still lets ChoosePicture prefer the front one.
    for (const auto& [key, item] : tag->itemListMap()) {
        if (item.type() != TagLib::APE::Item::Binary || !key.startsWith(prefix)) continue;
        const TagLib::ByteVector value = item.binaryData();
        // The value is a file name ending in NUL, then the picture. For example, "a.jpg" then NUL
        // then the image gives nul = 5, and mid(6) is the image alone.
        const int nul = value.find('\0');
        if (nul < 0) continue;  // no file name: not a picture item as taggers write them
        out.push_back({key == "COVER ART (FRONT)", value.mid(static_cast<unsigned>(nul) + 1)});
    }
}

void AddMp4Covers(const TagLib::MP4::Tag* tag, PictureCandidates& out) {
    if (!tag || !tag->contains("covr")) return;
    for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList()) {
        // MP4 covers carry no role, so none is marked front and ChoosePicture takes the first.
        out.push_back({false, cover.data()});
    }
}

void AddAsfPictures(const TagLib::ASF::Tag* tag, PictureCandidates& out) {
    if (!tag) return;
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        if (!picture.isValid()) continue;
        out.push_back({picture.type() == TagLib::ASF::Picture::FrontCover, picture.picture()});
    }
}

// Examples: [back, front, front] gives the second; [back, back] gives the first; an empty list
// gives null. The pointer stays valid only while the vector is unchanged.
const PictureCandidate* ChoosePicture(const PictureCandidates& candidates) {
    for (const PictureCandidate& c : candidates) {
        if (c.frontCover) return &c;
    }
    return candidates.empty() ? nullptr : &candidates.front();
}

}  // namespace tags
