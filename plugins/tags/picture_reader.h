// The "apic" object: the embedded cover of one file in a format this plugin owns (see
// tag_reader.h).
#pragma once

#include <quorvel_plugin.h>

namespace tags {

// Null when the path is not a regular file with content (decided without blocking), or the
// file's content is in no format this plugin owns or cannot be parsed. A readable file
// without pictures (a Wave64 file always) gives a reader of size 0. The picture is the first
// front cover, else the first picture of any kind, looking in these places:
//   FLAC: picture blocks, then the Vorbis comment, then an ID3v2 tag;
//   Ogg Vorbis, Opus, FLAC, Speex: the Vorbis comment's METADATA_BLOCK_PICTURE;
//   MP3, WAV, AIFF, TTA: ID3v2 APIC frames;
//   MP4: "covr" (no roles: the first);
//   WavPack, Monkey's Audio, Musepack: APEv2 binary "Cover Art (...)" items, the front one
//     being "Cover Art (Front)";
//   ASF: "WM/Picture" attributes.
// Its bytes are returned exactly as stored; a picture larger than
// media_limits::kMaxPictureBytes counts as none.
quorvel::PictureReader* CreatePictureReader(const char* path) noexcept;

}  // namespace tags
