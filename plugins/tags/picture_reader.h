// The "apic" object: the embedded cover of one FLAC or MP3 file.
#pragma once

#include <quorvel_plugin.h>

namespace tags {

// Null when the path is not a regular file with content (decided without blocking), or the
// file is neither FLAC nor MP3 by content or cannot be parsed. A readable file
// without pictures gives a reader of size 0. The picture is the first front cover, else the
// first picture of any kind, in this order of places: FLAC picture blocks, pictures in the
// Vorbis comment, ID3v2 APIC frames. Its bytes are returned exactly as stored; a picture
// larger than media_limits::kMaxPictureBytes counts as none.
quorvel::PictureReader* CreatePictureReader(const char* path) noexcept;

}  // namespace tags
