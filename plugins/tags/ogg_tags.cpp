#include <taglib/oggflacfile.h>
#include <taglib/oggpageheader.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/vorbisfile.h>

#include "format_tags.h"
#include "tag_fields.h"

namespace tags {
namespace {

constexpr auto kAccurate = TagLib::AudioProperties::Accurate;

// Frames from the first page's granule position to the last's, less the frames the decoder
// drops at the start; 0 when the pages do not tell.
long long GranuleFrames(TagLib::Ogg::File& file, long long dropped) {
    const TagLib::Ogg::PageHeader* first = file.firstPageHeader();
    const TagLib::Ogg::PageHeader* last = file.lastPageHeader();
    if (!first || !last) return 0;
    const long long start = first->absoluteGranularPosition();
    const long long end = last->absoluteGranularPosition();
    if (start < 0 || end < start) return 0;
    return end - start - dropped;
}

// The pre-skip of an Opus stream: the samples at 48 kHz its decoder discards first.
long long OpusPreSkip(TagLib::Ogg::File& file) {
    const TagLib::ByteVector head = file.packet(0);
    if (head.size() < 12 || !head.startsWith("OpusHead")) return 0;
    return head.toUShort(10, false);
}

}  // namespace

bool ReadOggVorbis(TagLib::IOStream& stream, TagValues& v) {
    TagLib::Ogg::Vorbis::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "OGG";
    MergeFileTags(file, v);
    ReadProperties(file.audioProperties(), v);
    SetExactLength(GranuleFrames(file, 0), v.sampleRate, v);
    return true;
}

bool ReadOggOpus(TagLib::IOStream& stream, TagValues& v) {
    TagLib::Ogg::Opus::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "OPUS";
    MergeFileTags(file, v);
    ReadProperties(file.audioProperties(), v);
    // Opus always decodes at 48 kHz; granule positions count at that rate.
    SetExactLength(GranuleFrames(file, OpusPreSkip(file)), 48000.0, v);
    return true;
}

bool ReadOggFlac(TagLib::IOStream& stream, TagValues& v) {
    TagLib::Ogg::FLAC::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "OGA";
    MergeFileTags(file, v);
    const TagLib::Ogg::FLAC::Properties* p = file.audioProperties();
    ReadProperties(p, v);
    if (p) SetExactLength(static_cast<long long>(p->sampleFrames()), p->sampleRate(), v);
    return true;
}

bool ReadOggSpeex(TagLib::IOStream& stream, TagValues& v) {
    TagLib::Ogg::Speex::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "SPX";
    MergeFileTags(file, v);
    ReadProperties(file.audioProperties(), v);
    return true;
}

}  // namespace tags
