// One file of the library as the database keeps it: what a rescan compares (size and times)
// and, for a file a tag reader accepted, the reader's texts and properties.
#pragma once

#include <quorvel_media_library.h>
#include <quorvel_plugin.h>

#include <cstdint>
#include <string>
#include <vector>

namespace media_library {

// What a rescan compares. `changed` (the inode change time) catches a file made readable
// again, which leaves the modification time alone.
struct FileStamp {
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds since the epoch
    int64_t changed = 0;   // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};

// A track of a CD image, as the host's cue sheet reading gives it.
struct ImageTrackRow {
    std::string title, artist, album, genre;
    int32_t number = 0, year = 0;
    double length = 0.0;
    int64_t startNs = 0, endNs = 0;
};

struct TrackRow {
    std::string path;
    FileStamp stamp;
    // False for a file no tag reader accepts: kept only so that a rescan does not try it
    // again until it changes; never shown as a track.
    bool accepted = false;
    std::string type, title, artist, album, albumArtist, genre, comment, fileName,
        fileExtension, sha1;
    int32_t trackNumber = 0, year = 0, bitrate = 0, channels = 0;
    double sampleRate = 0.0, length = 0.0;
    // Set for an image a cue sheet divides: the library shows these instead of the file.
    std::vector<ImageTrackRow> imageTracks;
};

// Fills `row` from a tag reader (the row's path and stamp are left as they are).
void FillFromReader(quorvel::TagReader& reader, TrackRow& row);

// The tag readers' answer for `path`: an accepted row, or one marked not accepted when no
// reader takes the file; with its image tracks when `imageTracks` (may be null) gives some.
// A cue sheet is stored unread, as a file no reader takes: only its stamp matters. Never
// throws.
using CreateTaggerFn = void* (*)(const char* path);
TrackRow ReadTrack(CreateTaggerFn createTagger, quorvel::ImageTracksReader imageTracks,
                   const std::string& path, const FileStamp& stamp) noexcept;

// True for a ".cue" file name, in any case.
bool IsCueSheet(const std::string& path);

}  // namespace media_library
