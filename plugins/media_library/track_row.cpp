/*
 * Turns one file into a TrackRow. ReadTrack asks the host's factory for a tag reader, copies its
 * texts and numbers with FillFromReader, and frees the reader. It then passes the row's vector to
 * the image-tracks callback, which calls TakeImageTrack once per track of a cue-sheet split. Null
 * strings from the host become empty strings throughout.
 */
#include "track_row.h"

#include <memory>

namespace media_library {
namespace {

std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// Receives the row's image-track vector as `context`; each call appends one track, and a null
// `info` adds nothing.
void TakeImageTrack(void* context, const quorvel::ImageTrackInfo* info) {
    if (!info) return;
    ImageTrackRow track;
    track.title = Text(info->title);
    track.artist = Text(info->artist);
    track.album = Text(info->album);
    track.genre = Text(info->genre);
    track.number = info->number;
    track.year = info->year;
    track.length = info->length;
    track.startNs = info->startNs;
    track.endNs = info->endNs;
    static_cast<std::vector<ImageTrackRow>*>(context)->push_back(std::move(track));
}

}  // namespace

bool IsCueSheet(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // Lowercases ASCII letters only, so "Disc.CUE" and "disc.cue" both end in ".cue".
    for (char& c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return tail == ".cue";
}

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

TrackRow ReadTrack(CreateTaggerFn createTagger, quorvel::ImageTracksReader imageTracks,
                   const std::string& path, const FileStamp& stamp) noexcept {
    TrackRow row;
    try {
        row.path = path;
        row.stamp = stamp;
        // A cue sheet leaves `accepted` false, keeping only its path and stamp.
        if (IsCueSheet(path)) return row;
        std::unique_ptr<quorvel::TagReader> reader(
            createTagger ? static_cast<quorvel::TagReader*>(createTagger(path.c_str())) : nullptr);
        if (!reader) return row;
        FillFromReader(*reader, row);
        reader.reset();
        if (imageTracks) imageTracks(path.c_str(), row.length, &TakeImageTrack, &row.imageTracks);
    } catch (...) {
        // Any throw gives an unaccepted row without image tracks, even when the reader had already
        // filled its texts.
        row.imageTracks.clear();
        row.accepted = false;
        row.stamp = FileStamp{-1, -1, -1};  // out of memory: a stamp no file has, so read again
    }
    return row;
}

}  // namespace media_library
