// The checks a file passes before TagLib parses it: structures whose nesting or counts no
// real file has would make TagLib recurse or loop out of all proportion to the file's size
// (see the guards of each format).
#pragma once

#include "file_window.h"
#include "media_format.h"

namespace tags {

// False when the ID3v2 tags in front, an MP4 file's atoms or an ASF file's header objects
// are beyond what a real file holds.
bool StructureWithinBounds(FileWindow& file, const media_format::Sniffed& sniffed);

}  // namespace tags
