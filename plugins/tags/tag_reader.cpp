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

#include "file_hash.h"
#include "file_stream.h"
#include "media_format.h"
#include "media_limits.h"
#include "regular_file.h"
#include "utf8_text.h"

namespace tags {
namespace {

// Every value is taken from the file up front except the SHA-1, which costs a full read
// of the file and is computed on first request.
struct TagValues {
    std::string type, title, artist, album, genre, comment;
    int32_t track = 0, year = 0, bitrate = 0, channels = 0;
    double sampleRate = 0.0, length = 0.0;
};

class FileTagReader final : public quorvel::TagReader {
  public:
    FileTagReader(std::string path, TagValues values, int64_t size);

    const char* type() override { return v_.type.c_str(); }
    const char* title() override { return v_.title.c_str(); }
    const char* artist() override { return v_.artist.c_str(); }
    const char* album() override { return v_.album.c_str(); }
    const char* genre() override { return v_.genre.c_str(); }
    int32_t trackNumber() override { return v_.track; }
    int32_t year() override { return v_.year; }
    const char* comment() override { return v_.comment.c_str(); }
    int32_t bitrate() override { return v_.bitrate; }
    double sampleRate() override { return v_.sampleRate; }
    int32_t channels() override { return v_.channels; }
    double length() override { return v_.length; }
    int64_t fileSize() override { return size_; }
    const char* fileName() override { return name_.c_str(); }
    const char* filePath() override { return path_.c_str(); }
    const char* fileExtension() override { return extension_.c_str(); }
    const char* sha1() override;

  private:
    TagValues v_;
    std::string path_, name_, extension_;
    int64_t size_ = 0;
    bool hashed_ = false;
    std::string sha1_;
};

FileTagReader::FileTagReader(std::string path, TagValues values, int64_t size)
    : v_(std::move(values)), path_(std::move(path)), size_(size) {
    const size_t slash = path_.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const size_t dot = name.rfind('.');
    name_ = ValidUtf8(name);
    extension_ = ValidUtf8(dot == std::string::npos ? std::string() : name.substr(dot));
}

const char* FileTagReader::sha1() {
    if (!hashed_) {
        try {
            sha1_ = Sha1OfFile(path_);
        } catch (...) {
            sha1_.clear();  // out of memory: no exception leaves the plugin
        }
        hashed_ = true;
    }
    return sha1_.c_str();
}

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

// Which header a file's length comes from.
enum class LengthSource {
    kStreamHeader,  // FLAC's STREAMINFO: what the decoder plays by
    kEstimate,      // MP3: a Xing count or the first frames; the decoder counts for itself
};

// False for properties no real file has (a rate of 1 Hz, 200 channels, a year-long
// track): such a file is refused like one that cannot be read, as the decoders refuse it.
// Zero means TagLib could not tell, which a damaged but playable file may give. An
// estimated length or a bit rate beyond any real stream's is only a miscalculation from a
// damaged header: it reads as unknown.
bool Plausible(TagValues& v, LengthSource lengthSource) {
    if (v.sampleRate != 0 && !media_limits::PlausibleSampleRate(v.sampleRate)) return false;
    if (v.channels != 0 && !media_limits::PlausibleChannels(v.channels)) return false;
    if (!std::isfinite(v.length) || v.length < 0 || v.length > media_limits::kMaxTrackSeconds) {
        if (lengthSource == LengthSource::kStreamHeader) return false;
        v.length = 0.0;
    }
    if (v.bitrate < 0 || v.bitrate > media_limits::kMaxBitrate) v.bitrate = 0;
    return true;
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
