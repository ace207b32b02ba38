// A FLAC file's CUESHEET metadata block (TagLib does not read it), turned into cue text.
#pragma once

#include <cstdint>
#include <string>

#include "file_window.h"

namespace tags {

// The cue text of the CUESHEET block of the native FLAC stream that starts at `streamStart`
// ("fLaC"), with `fileName` on its FILE line; "" when the stream has no such block, or the
// block or STREAMINFO is damaged (counts past the block's end, a rate of 0). Index times are
// MM:SS:FF at the stream's rate; an INDEX 01 that falls between two frames is also written
// exactly, as "REM QUORVEL_INDEX01 <sample> <rate>" under it.
std::string FlacCueSheetText(FileWindow& file, uint64_t streamStart, const std::string& fileName);

}  // namespace tags
