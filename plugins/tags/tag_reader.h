// The "tagger" object: tags and audio properties of one FLAC or MP3 file, read at once by
// TagLib when it is created, so the file is not held open afterwards.
#pragma once

#include <quorvel_plugin.h>

#include <string>

namespace tags {

// Null when the path is not a regular file with content (a pipe, a device, a folder, a
// file under /proc: decided without blocking), when the file is neither FLAC nor MP3 by
// content, when TagLib cannot parse it, or when its audio properties are ones no real file
// has (see media_limits.h). An MP3 whose estimated length is beyond any real one reads as
// of unknown length (0).
// Text conventions: file name is the last path component with its extension ("a.flac"),
// file extension is the text from the name's last "." on, dot included (".flac", empty when
// the name has no "."), exactly as the folder scan compares extensions; the file path is the
// path as given, so the playlist's path column still opens the file.
quorvel::TagReader* CreateTagReader(const char* path) noexcept;

}  // namespace tags
