/*
 * Builds the embedded-picture reader for one file. The file is opened and its format is sniffed
 * from its content, and its structure is checked before TagLib parses anything. A collector for
 * that format then opens the file through a TagLib stream placed by the sniff. It appends the
 * pictures of each tag the format carries to one candidate list, in stored order, and
 * ChoosePicture picks one. The chosen bytes are copied into an EmbeddedPicture, which outlives the
 * file, stream and TagLib objects that are destroyed on return.
 */
#include "picture_reader.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <vector>

#include "file_stream.h"
#include "media_format.h"
#include "media_limits.h"
#include "picture_sources.h"
#include "regular_file.h"
#include "structure_guard.h"

namespace tags {
namespace {

// Holds its own copy of the picture bytes, so the reader stays valid after the TagLib file that
// held them is gone. An empty copy is a reader of size 0.
class EmbeddedPicture final : public quorvel::PictureReader {
  public:
    explicit EmbeddedPicture(const TagLib::ByteVector& bytes)
        : bytes_(bytes.begin(), bytes.end()) {}
    // Only two constructions exist: an empty vector, or bytes already checked against
    // media_limits::kMaxPictureBytes in CreatePictureReader.
    int32_t size() override { return static_cast<int32_t>(bytes_.size()); }
    // A reader of size 0 reports null rather than a pointer into an empty vector.
    const void* data() override { return bytes_.empty() ? nullptr : bytes_.data(); }

  private:
    std::vector<char> bytes_;
};

// Audio properties are not needed for pictures: TagLib skips reading them.
constexpr bool kNoProperties = false;

// Looks in three places in a fixed order: native PICTURE blocks, then the Vorbis comment, then
// ID3v2. ChoosePicture takes the first front cover, so a block's front cover wins over an ID3v2
// one. Returns false only when TagLib rejects the file; a valid file without pictures returns true
// and adds nothing.
bool CollectFlac(TagLib::IOStream& stream, PictureCandidates& out) {
    // kNoProperties skips the audio properties, which the tag reader does read; only the tags
    // matter here.
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), kNoProperties);
    if (!file.isValid()) return false;
    AddFlacPictures(file.pictureList(), out);
    if (file.hasXiphComment()) AddFlacPictures(file.xiphComment()->pictureList(), out);
    if (file.hasID3v2Tag()) AddId3v2Pictures(file.ID3v2Tag(), out);
    return true;
}

// Only the ID3v2 tag is searched, since ID3v1 has no picture frames.
bool CollectMp3(TagLib::IOStream& stream, PictureCandidates& out) {
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), kNoProperties);
    if (!file.isValid()) return false;
    if (file.hasID3v2Tag()) AddId3v2Pictures(file.ID3v2Tag(), out);
    return true;
}

// Ogg Vorbis, Opus, FLAC and Speex: pictures in the Vorbis comment.
template <typename File>
bool CollectOgg(TagLib::IOStream& stream, PictureCandidates& out) {
    File file(&stream, kNoProperties);
    if (!file.isValid()) return false;
    // For these Ogg file types, tag() is the XiphComment itself, so no cast is needed. It can be
    // null, and then nothing is added.
    if (TagLib::Ogg::XiphComment* comment = file.tag()) {
        AddFlacPictures(comment->pictureList(), out);
    }
    return true;
}

// WavPack, Monkey's Audio and Musepack: the APEv2 tag.
template <typename File>
bool CollectApeTagged(TagLib::IOStream& stream, PictureCandidates& out) {
    File file(&stream, kNoProperties);
    if (!file.isValid()) return false;
    // The APEv2 tag is the only tag of these formats searched for pictures.
    if (file.hasAPETag()) AddApePictures(file.APETag(), out);
    return true;
}

// WAV and AIFF: the ID3v2 chunk.
template <typename File>
bool CollectRiff(TagLib::IOStream& stream, PictureCandidates& out) {
    File file(&stream, kNoProperties);
    if (!file.isValid()) return false;
    // For both WAV and AIFF, tag() is the ID3v2 tag that AddId3v2Pictures takes. The hasID3v2Tag
    // check limits the search to files that carry one.
    if (file.hasID3v2Tag()) AddId3v2Pictures(file.tag(), out);
    return true;
}

bool CollectTrueAudio(TagLib::IOStream& stream, PictureCandidates& out) {
    TagLib::TrueAudio::File file(&stream, TagLib::ID3v2::FrameFactory::instance(),
                                 kNoProperties);
    if (!file.isValid()) return false;
    if (file.hasID3v2Tag()) AddId3v2Pictures(file.ID3v2Tag(), out);
    return true;
}

bool CollectMp4(TagLib::IOStream& stream, PictureCandidates& out) {
    TagLib::MP4::File file(&stream, kNoProperties);
    if (!file.isValid()) return false;
    // AddMp4Covers itself handles a null tag and a tag without "covr".
    AddMp4Covers(file.tag(), out);
    return true;
}

bool CollectAsf(TagLib::IOStream& stream, PictureCandidates& out) {
    TagLib::ASF::File file(&stream, kNoProperties);
    if (!file.isValid()) return false;
    AddAsfPictures(file.tag(), out);
    return true;
}

// False when the file is not usable as its format. Wave64 holds no pictures.
bool Collect(media_format::Format format, TagLib::IOStream& stream, PictureCandidates& out) {
    using media_format::Format;
    // Ogg FLAC goes through the Ogg template and not CollectFlac, because its pictures are read
    // from the Vorbis comment. Wave64 returns true with no candidates, so such a file gets an
    // empty reader rather than null.
    switch (format) {
        case Format::kFlac: return CollectFlac(stream, out);
        case Format::kMp3: return CollectMp3(stream, out);
        case Format::kOggVorbis: return CollectOgg<TagLib::Ogg::Vorbis::File>(stream, out);
        case Format::kOggOpus: return CollectOgg<TagLib::Ogg::Opus::File>(stream, out);
        case Format::kOggFlac: return CollectOgg<TagLib::Ogg::FLAC::File>(stream, out);
        case Format::kOggSpeex: return CollectOgg<TagLib::Ogg::Speex::File>(stream, out);
        case Format::kMp4: return CollectMp4(stream, out);
        case Format::kAsf: return CollectAsf(stream, out);
        case Format::kWavPack: return CollectApeTagged<TagLib::WavPack::File>(stream, out);
        case Format::kApe: return CollectApeTagged<TagLib::APE::File>(stream, out);
        case Format::kMusepack: return CollectApeTagged<TagLib::MPC::File>(stream, out);
        case Format::kTrueAudio: return CollectTrueAudio(stream, out);
        case Format::kWav: return CollectRiff<TagLib::RIFF::WAV::File>(stream, out);
        case Format::kAiff: return CollectRiff<TagLib::RIFF::AIFF::File>(stream, out);
        case Format::kW64: return true;
        // Any format not listed makes CreatePictureReader return null.
        default: return false;
    }
}

}  // namespace

// Steps run in order: the plain open, the sniff, the format check, then StructureWithinBounds
// before any TagLib object touches the file. The caller owns the returned reader. Null means no
// usable file; a reader of size 0 means a usable file without a suitable picture.
quorvel::PictureReader* CreatePictureReader(const char* path) noexcept try {
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    // The format comes from the file's bytes alone; `sniffed` also carries the offset where the
    // format's content begins.
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    const media_format::Format format = sniffed.format;
    if (!media_format::HasDedicatedTagReader(format)) return nullptr;
    // This window uses FileWindow's default extent, whereas the tag reader asks for
    // kWholeShortFile.
    FileWindow window(file);
    if (!StructureWithinBounds(window, sniffed)) return nullptr;
    FileStream stream(window, path, StreamStart(sniffed));
    PictureCandidates candidates;
    if (!Collect(format, stream, candidates)) return nullptr;
    // `chosen` points into `candidates`, so its bytes are copied below before the vector is
    // destroyed on return.
    const PictureCandidate* chosen = ChoosePicture(candidates);
    // A picture larger than any cover (or than the 32-bit size can count) counts as none.
    if (!chosen || chosen->bytes.size() > media_limits::kMaxPictureBytes) {
        // An oversized picture gives the same answer as no picture: an empty reader, not null.
        return new EmbeddedPicture(TagLib::ByteVector());
    }
    return new EmbeddedPicture(chosen->bytes);
} catch (...) {
    return nullptr;  // out of memory, or TagLib's own failure: no exception leaves the plugin
}

}  // namespace tags
