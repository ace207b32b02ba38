// TagLib reads the count of an ASF object's records from the file and then reads that many
// records, whatever the object's size: a made-up count of 65,535 in a 1 KB file makes it
// build tens of thousands of empty attributes, a third of a second per file. The header's
// objects are checked here first.
#pragma once

#include <cstdint>

#include "file_window.h"

namespace tags {

// False when an object of the ASF header at `start` does not fit in its parent (or the
// file), or declares more records than its bytes can hold. Reads object headers and
// counts only.
bool AsfObjectsWithinBounds(FileWindow& file, uint64_t start);

}  // namespace tags
