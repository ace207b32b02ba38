// TagLib reads MP4 atoms recursively, one stack frame per level of nesting, and keeps an
// object for every atom: a made-up file of nested "moov" headers overflows the stack
// (TagLib 1.13 crashes on 200,000 levels). The atom tree is checked here first.
#pragma once

#include <cstdint>

#include "file_window.h"

namespace tags {

// False when the atoms TagLib would descend into nest deeper than any real file's or are
// more than any real file has. Walks atom headers only, never their content, and stops
// at a bounded number of them. The atoms start at `start`.
bool Mp4AtomsWithinBounds(FileWindow& file, uint64_t start);

}  // namespace tags
