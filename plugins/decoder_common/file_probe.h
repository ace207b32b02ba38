// Reading the first bytes of a file to decide by content whether a decoder can open it.
#pragma once

#include <cstdint>

#include "regular_file.h"

namespace decoders {

// The offset where the audio data begins: past any ID3v2 tags at the start of the file
// (0 when there is none). A tag whose size field is malformed counts as no tag.
uint64_t SkipId3v2(const media_file::RegularFile& file);

}  // namespace decoders
