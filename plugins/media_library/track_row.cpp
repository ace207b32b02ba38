#include "track_row.h"

#include <memory>

namespace media_library {
namespace {

std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

void FillFromReader(quorvel::TagReader& reader, TrackRow& row) {
    row.accepted = true;
    row.type = Text(reader.type());
    row.title = Text(reader.title());
    row.artist = Text(reader.artist());
    row.album = Text(reader.album());
    row.albumArtist = Text(reader.albumArtist());
    row.genre = Text(reader.genre());
    row.comment = Text(reader.comment());
    row.fileName = Text(reader.fileName());
    row.fileExtension = Text(reader.fileExtension());
    row.sha1 = Text(reader.sha1());
    row.trackNumber = reader.trackNumber();
    row.year = reader.year();
    row.bitrate = reader.bitrate();
    row.channels = reader.channels();
    row.sampleRate = reader.sampleRate();
    row.length = reader.length();
}

TrackRow ReadTrack(CreateTaggerFn createTagger, const std::string& path,
                   const FileStamp& stamp) noexcept {
    TrackRow row;
    try {
        row.path = path;
        row.stamp = stamp;
        std::unique_ptr<quorvel::TagReader> reader(
            createTagger ? static_cast<quorvel::TagReader*>(createTagger(path.c_str())) : nullptr);
        if (reader) FillFromReader(*reader, row);
    } catch (...) {
        row.accepted = false;
        row.stamp = FileStamp{-1, -1, -1};  // out of memory: a stamp no file has, so read again
    }
    return row;
}

}  // namespace media_library
