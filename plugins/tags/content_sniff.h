// Decides from a file's first bytes which of our two formats it holds. The name of the file
// plays no part: a FLAC stream renamed to ".mp3" is still FLAC.
#pragma once

#include "regular_file.h"

namespace tags {

enum class AudioFormat { kUnknown, kFlac, kMp3 };

// FLAC: the "fLaC" marker at the start, possibly after ID3v2 tags. MP3: an ID3v2 tag not
// followed by FLAC, or, without a tag, two consecutive valid MPEG audio frame headers at the
// start of the file. Unreadable, empty or unrecognised files are kUnknown.
AudioFormat SniffAudioFormat(const media_file::RegularFile& file);

}  // namespace tags
