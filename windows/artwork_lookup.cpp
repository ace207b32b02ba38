/*
 * Finds a track's cover picture. The candidate files beside the track are tried in order, and the
 * first one that decodes wins. Failing that, a picture reader, from the injected factory or from
 * the plugin host, supplies the embedded picture bytes for decoding. readerMade tells callers
 * whether the embedded path was reached.
 */
#include "windows/artwork_lookup.h"

#include <quorvel_plugin.h>

#include "kit/picture_file.h"
#include "plugin_host/plugin_host.h"

namespace windows {

std::vector<std::string> ArtworkFileCandidates(const std::string& path) {
    // Example: "/m/a.b/song.mp3" gives folder "/m/a.b/" and stem "/m/a.b/song".
    const size_t separator = path.find_last_of("\\/");
    // The folder keeps its separator; a bare name has the current folder.
    const std::string folder =
        separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const size_t dot = path.find_last_of('.');
    // A dot that comes before the last separator belongs to a folder name: "/m/a.b/song" keeps its
    // whole path as the stem and tries "/m/a.b/song.jpg".
    const bool hasExtension =
        dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    return {folder + "front.jpg", folder + "cover.jpg", stem + ".jpg", folder + "folder.jpg"};
}

ArtworkLookupResult LookupArtwork(const std::string& path, const ArtworkLookupOptions& options) {
    ArtworkLookupResult result;
    // An empty path yields no picture, and no reader is made for it.
    if (path.empty()) return result;
    kit::JpegOptions decode;
    decode.minSide = options.minSide;
    for (const std::string& candidate : ArtworkFileCandidates(path)) {
        result.picture = kit::LoadPictureFile(candidate, decode);
        if (result.picture) return result;
    }
    std::unique_ptr<quorvel::PictureReader> reader(options.createPictureReader
                                                       ? options.createPictureReader(path.c_str())
                                                       : host::CreatePictureReader(path.c_str()));
    // The reader is owned here and deleted when the function returns.
    if (!reader) return result;
    result.readerMade = true;
    const int32_t size = reader->size();
    // A size of zero or less leaves the picture null, though readerMade is still true.
    const void* data = size > 0 ? reader->data() : nullptr;
    if (data) {
        result.picture = kit::LoadPictureFromMemory(data, static_cast<size_t>(size), decode);
    }
    return result;
}

}  // namespace windows
