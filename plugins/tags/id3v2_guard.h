// TagLib reads the ID3v2 chapter frames (CHAP, CTOC) recursively, one stack frame per
// level, since each may hold further frames: a made-up tag of chapters nested in chapters
// overflows the stack (TagLib 1.13 crashes on 60,000 levels in a 1.7 MB tag). The ID3v2
// tags in front of a file are checked here first.
#pragma once

#include <cstdint>

#include "file_window.h"

namespace tags {

// False when the bytes before `tagsEnd` (the end of the ID3v2 tags at the file's start,
// media_format::Sniffed::offset) name more chapter frames than a real file has. Counting
// names bounds the nesting too, since every level is a frame of its own. Reads at most
// those bytes, in blocks.
bool LeadingId3v2WithinBounds(FileWindow& file, uint64_t tagsEnd);

}  // namespace tags
