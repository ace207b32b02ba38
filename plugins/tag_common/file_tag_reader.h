// The "tagger" object every tag plugin hands out: values read from the file up front, so
// the file is not held open afterwards, and the SHA-1 computed on first request.
#pragma once

#include <quorvel_plugin.h>

#include <cstdint>
#include <string>

#include "file_hash.h"

namespace tags {

// Every value is taken from the file up front except the SHA-1, which costs a full read
// of the file and is computed on first request.
struct TagValues {
    std::string type, title, artist, album, genre, comment, albumArtist;
    int32_t track = 0, year = 0, bitrate = 0, channels = 0;
    double sampleRate = 0.0, length = 0.0;
};

class FileTagReader final : public quorvel::TagReader {
  public:
    FileTagReader(std::string path, TagValues values, int64_t size);
    // With the file's SHA-1 already taken from its bytes, while the file had `stamp`: the
    // first request gives it if the path still names that file unchanged, else reads the
    // file as it is then, as without it.
    FileTagReader(std::string path, TagValues values, int64_t size, std::string sha1,
                  const FileStamp& stamp);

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
    const char* albumArtist() override { return v_.albumArtist.c_str(); }

  private:
    TagValues v_;
    std::string path_, name_, extension_;
    int64_t size_ = 0;
    bool hashed_ = false;
    std::string sha1_;
    std::string early_;  // the SHA-1 taken with the tags, or ""
    FileStamp stamp_;    // the file's when early_ was taken
};

// Which header a file's length comes from.
enum class LengthSource {
    kStreamHeader,  // an exact sample count the decoder plays by (FLAC's STREAMINFO, ...)
    kEstimate,      // a figure from the first frames or a rate; the decoder counts for itself
};

// False for properties no real file has (a rate of 1 Hz, 200 channels, a year-long
// track): such a file is refused like one that cannot be read, as the decoders refuse it.
// Zero means the reader could not tell, which a damaged but playable file may give. An
// estimated length or a bit rate beyond any real stream's is only a miscalculation from a
// damaged header: it reads as unknown.
bool Plausible(TagValues& v, LengthSource lengthSource);

}  // namespace tags
