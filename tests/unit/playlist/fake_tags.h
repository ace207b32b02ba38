// A tag reader with scripted answers, standing in for the tags plugin.
#pragma once

#include <map>
#include <string>

#include "quorvel_plugin.h"

namespace playlist::testing {

struct FakeTagValues {
    std::string type = "FLAC", title, artist, album, genre, comment;
    int32_t track = 0, year = 0, bitrate = 0, channels = 2;
    double sampleRate = 44100, length = 0;
    int64_t fileSize = 0;
    std::string fileName, filePath, fileExtension = "flac", sha1;
};

class FakeTags : public quorvel::TagReader {
  public:
    explicit FakeTags(FakeTagValues v) : v_(std::move(v)) {}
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
    int64_t fileSize() override { return v_.fileSize; }
    const char* fileName() override { return v_.fileName.c_str(); }
    const char* filePath() override { return v_.filePath.c_str(); }
    const char* fileExtension() override { return v_.fileExtension.c_str(); }
    const char* sha1() override { return v_.sha1.c_str(); }

  private:
    FakeTagValues v_;
};

// Answers for the paths it knows, null for every other path. Paths starting with "/known/"
// get default values whose title and file path are the path itself.
class FakeTagger {
  public:
    std::map<std::string, FakeTagValues> files;
    // Also answer for every other path, with the path as title and file path.
    bool acceptAny = false;

    quorvel::TagReader* operator()(const char* path) const {
        auto found = files.find(path);
        if (found != files.end()) return new FakeTags(found->second);
        std::string text(path);
        if (!acceptAny && text.rfind("/known/", 0) != 0) return nullptr;
        FakeTagValues v;
        v.title = text;
        v.filePath = text;
        return new FakeTags(v);
    }
};

}  // namespace playlist::testing
