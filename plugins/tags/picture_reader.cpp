#include "picture_reader.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <vector>

#include "file_stream.h"
#include "media_format.h"
#include "media_limits.h"
#include "regular_file.h"

namespace tags {
namespace {

struct Candidate {
    bool frontCover;
    TagLib::ByteVector bytes;
};
using Candidates = std::vector<Candidate>;

class EmbeddedPicture final : public quorvel::PictureReader {
  public:
    explicit EmbeddedPicture(const TagLib::ByteVector& bytes)
        : bytes_(bytes.begin(), bytes.end()) {}
    int32_t size() override { return static_cast<int32_t>(bytes_.size()); }
    const void* data() override { return bytes_.empty() ? nullptr : bytes_.data(); }

  private:
    std::vector<char> bytes_;
};

void AddFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, Candidates& out) {
    for (const TagLib::FLAC::Picture* p : pictures) {
        if (p) out.push_back({p->type() == TagLib::FLAC::Picture::FrontCover, p->data()});
    }
}

void AddId3v2Pictures(TagLib::ID3v2::Tag* tag, Candidates& out) {
    if (!tag) return;
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!apic) continue;
        out.push_back(
            {apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover, apic->picture()});
    }
}

bool CollectFlac(TagLib::IOStream& stream, Candidates& out) {
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid()) return false;
    AddFlacPictures(file.pictureList(), out);
    if (file.hasXiphComment()) AddFlacPictures(file.xiphComment()->pictureList(), out);
    if (file.hasID3v2Tag()) AddId3v2Pictures(file.ID3v2Tag(), out);
    return true;
}

bool CollectMp3(TagLib::IOStream& stream, Candidates& out) {
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid()) return false;
    if (file.hasID3v2Tag()) AddId3v2Pictures(file.ID3v2Tag(), out);
    return true;
}

const Candidate* Choose(const Candidates& candidates) {
    for (const Candidate& c : candidates) {
        if (c.frontCover) return &c;
    }
    return candidates.empty() ? nullptr : &candidates.front();
}

}  // namespace

quorvel::PictureReader* CreatePictureReader(const char* path) noexcept try {
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    FileStream stream(file, path);
    Candidates candidates;
    bool ok = false;
    switch (media_format::SniffFormat(file)) {
        case media_format::Format::kFlac:
            ok = CollectFlac(stream, candidates);
            break;
        case media_format::Format::kMp3:
            ok = CollectMp3(stream, candidates);
            break;
        default:
            break;
    }
    if (!ok) return nullptr;
    const Candidate* chosen = Choose(candidates);
    // A picture larger than any cover (or than the 32-bit size can count) counts as none.
    if (!chosen || chosen->bytes.size() > media_limits::kMaxPictureBytes) {
        return new EmbeddedPicture(TagLib::ByteVector());
    }
    return new EmbeddedPicture(chosen->bytes);
} catch (...) {
    return nullptr;  // out of memory, or TagLib's own failure: no exception leaves the plugin
}

}  // namespace tags
