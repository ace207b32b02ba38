// The "tagger" object: tags and audio properties of one file in a format this plugin owns
// (media_format::HasDedicatedTagReader: FLAC, MP3, Ogg Vorbis/Opus/FLAC/Speex, MP4, WavPack,
// WAV, AIFF, Wave64, Monkey's Audio, ASF, Musepack, TTA), read at once when it is created, so
// the file is not held open afterwards.
#pragma once

#include <quorvel_plugin.h>

#include <string>

namespace tags {

// Null when the path is not a regular file with content (a pipe, a device, a folder, a
// file under /proc: decided without blocking), when its content is in no format this plugin
// owns (the name plays no part), when TagLib (or, for Wave64, the header reader) cannot parse
// it, or when its audio properties are ones no real file has (see media_limits.h). A length
// that is only an estimate (MP3, Ogg Vorbis/Opus/Speex, MP4, ASF) reads as unknown (0) when
// it is beyond any real one; a sample count beyond any real one refuses the file.
// Type codes: FLAC, MP3, OGG (Vorbis), OPUS, OGA (FLAC in Ogg), SPX, M4A (AAC, ALAC), WV,
// WAV, AIFF, W64, APE, WMA, MPC, TTA.
// Text conventions: file name is the last path component with its extension ("a.flac"),
// file extension is the text from the name's last "." on, dot included (".flac", empty when
// the name has no "."), exactly as the folder scan compares extensions; the file path is the
// path as given, so the playlist's path column still opens the file.
quorvel::TagReader* CreateTagReader(const char* path) noexcept;

}  // namespace tags
