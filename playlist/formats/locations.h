// Turning an entry's location into a file to add, and a row's path into the location a
// written playlist holds.
#pragma once

#include <string>
#include <string_view>

namespace playlist::formats {

// Why an entry was not added.
enum class Skip {
    None,
    WebAddress,  // a URI other than a local file's (http:, a file on another computer)
    Missing,     // nothing at that path
    Folder,      // a folder
    NotAFile,    // a device, a pipe or a socket
};

struct Resolved {
    std::string path;  // absolute and without "." or ".." parts; empty when skipped
    Skip skip = Skip::None;
};

// The folder that holds `playlistPath`, absolute, without its final separator.
std::string PlaylistFolder(const std::string& playlistPath);

// Resolves `location` from a playlist in `folder`: a "file:" URI is percent-decoded, another
// URI is a web address, a relative path is taken from `folder`. When `isUri` (XSPF, where
// every location is a URI reference) a relative location is percent-decoded too. The file
// itself is then looked at.
Resolved ResolveLocation(std::string_view location, const std::string& folder, bool isUri);

// "%XX" sequences turned into their bytes; a malformed one stays as it is.
std::string PercentDecode(std::string_view text);
// "file://" and the path with every byte outside the URI's unreserved set and "/" encoded.
std::string FileUri(std::string_view path);

// The location an M3U or PLS line holds for `path`: the part after `folder` when the file
// lies inside it, else the path itself. A path that a reader could not take back as it is
// (a line break in it, blanks at either end, a leading "#") is written as a file URI.
std::string LineLocation(std::string_view path, std::string_view folder);

}  // namespace playlist::formats
