// Finding the cover picture of a track: a picture file beside it, else the picture embedded
// in it (the "apic" readers of the plugins).
//
// Threads: any thread (the artwork window calls it on the UI thread, the preview loader on
// its own thread); no shared state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/bitmap.h"

namespace quorvel {
class PictureReader;
}

namespace windows {

// Makes a picture reader for a file; null when no plugin can read it.
using PictureReaderFactory = std::function<quorvel::PictureReader*(const char* path)>;

struct ArtworkLookupOptions {
    // Null means the plugin host's CreatePictureReader.
    PictureReaderFactory createPictureReader;
    // Pictures may be decoded reduced, but never below this many pixels a side (0: full
    // size); see kit::JpegOptions.
    int minSide = 0;
};

struct ArtworkLookupResult {
    std::unique_ptr<kit::Bitmap> picture;  // null: no picture
    bool readerMade = false;               // a picture reader was made for the file
};

// The picture files tried for `path`, in order: "front.jpg" and "cover.jpg" in the track's
// folder, the track's own name with ".jpg" in place of its extension, "folder.jpg".
std::vector<std::string> ArtworkFileCandidates(const std::string& path);

// The first candidate file that decodes, else the embedded picture. A file or an embedded
// picture is decoded by what its bytes are (JPEG or PNG), not by its name or its tag: one
// that is neither, or is damaged beyond its header, counts as no picture.
ArtworkLookupResult LookupArtwork(const std::string& path, const ArtworkLookupOptions& options);

}  // namespace windows
