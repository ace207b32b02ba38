// Short tagged FLAC and MP3 files for tests and benchmarks that add many files: a tone a
// fraction of a second long, with title, artist, album, track number and year.
#pragma once

#include <string>
#include <vector>

namespace quorvel::test_support {

struct TrackTags {
    std::string title;
    std::string artist;
    std::string album;
    int track = 0;
    int year = 0;
};

// Writes `path` (".flac" or ".mp3", by the name's ending, any case) and tags it. The audio
// of each kind is encoded once and copied. False when the file could not be written.
bool WriteTaggedTrack(const std::string& path, const TrackTags& tags);

}  // namespace quorvel::test_support
