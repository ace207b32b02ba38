#include "tag_reader.h"

#include <taglib/audioproperties.h>
#include <taglib/flacfile.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "file_tag_reader.h"
#include "file_stream.h"
#include "media_format.h"
#include "media_limits.h"
#include "regular_file.h"
#include "utf8_text.h"

namespace tags {
namespace {

int32_t ClampToInt32(unsigned value) {
    return static_cast<int32_t>(
        std::min<unsigned>(value, static_cast<unsigned>(std::numeric_limits<int32_t>::max())));
}

void ReadTag(const TagLib::Tag* tag, TagValues& v) {
    if (!tag) return;
    v.title = ValidUtf8(tag->title().to8Bit(true));
    v.artist = ValidUtf8(tag->artist().to8Bit(true));
    v.album = ValidUtf8(tag->album().to8Bit(true));
    v.genre = ValidUtf8(tag->genre().to8Bit(true));
    v.comment = ValidUtf8(tag->comment().to8Bit(true));
    v.track = ClampToInt32(tag->track());
    v.year = ClampToInt32(tag->year());
}

void ReadCommonProperties(const TagLib::AudioProperties* p, TagValues& v) {
    if (!p) return;
    v.bitrate = p->bitrate();
    v.sampleRate = p->sampleRate();
    v.channels = p->channels();
    v.length = p->lengthInMilliseconds() / 1000.0;
}

bool ReadFlac(TagLib::IOStream& stream, TagValues& v) {
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "FLAC";
    ReadTag(file.tag(), v);
    const TagLib::FLAC::Properties* p = file.audioProperties();
    ReadCommonProperties(p, v);
    // The stream's sample count is exact; the millisecond figure is rounded.
    if (p && p->sampleFrames() > 0 && p->sampleRate() > 0) {
        v.length = static_cast<double>(p->sampleFrames()) / p->sampleRate();
    }
    return true;
}

bool ReadMp3(TagLib::IOStream& stream, TagValues& v) {
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "MP3";
    ReadTag(file.tag(), v);
    ReadCommonProperties(file.audioProperties(), v);
    return true;
}

}  // namespace

quorvel::TagReader* CreateTagReader(const char* path) noexcept try {
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    FileStream stream(file, path);
    TagValues values;
    bool ok = false;
    LengthSource lengthSource = LengthSource::kEstimate;
    switch (media_format::SniffFormat(file)) {
        case media_format::Format::kFlac:
            ok = ReadFlac(stream, values);
            lengthSource = LengthSource::kStreamHeader;
            break;
        case media_format::Format::kMp3:
            ok = ReadMp3(stream, values);
            break;
        default:
            break;
    }
    if (!ok || !Plausible(values, lengthSource)) return nullptr;
    return new FileTagReader(path, std::move(values), static_cast<int64_t>(file.size()));
} catch (...) {
    return nullptr;  // out of memory, or TagLib's own failure: no exception leaves the plugin
}

}  // namespace tags
