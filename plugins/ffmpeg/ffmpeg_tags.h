// Tags, audio properties and the embedded cover of files only FFmpeg reads (Matroska audio,
// DSF, Sun AU, ...): the formats media_format::HasDedicatedTagReader leaves to this plugin.
#pragma once

#include <quorvel_plugin.h>

namespace ffmpeg_backend {

// Null when the file is not one this backend reads tags of (see MediaInput::Open) or its
// properties are ones no real file has. Texts come from the container's metadata, then the
// audio stream's; the length is the stream's own when the container counts it exactly.
quorvel::TagReader* CreateTagReader(const char* path) noexcept;

// The ReplayGain fields of the container's metadata, then the audio stream's (the "rgain"
// record's answer: 1, or 0 when the file is not one this backend reads tags of).
int ReadGainTags(const char* path, quorvel::GainTags* out) noexcept;

// Null as above; a reader of size 0 when the file has no attached picture, or one larger
// than media_limits::kMaxPictureBytes.
quorvel::PictureReader* CreatePictureReader(const char* path) noexcept;

}  // namespace ffmpeg_backend
