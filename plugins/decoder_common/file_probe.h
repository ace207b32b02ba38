// Reading the first bytes of a file to decide by content whether a decoder can open it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoders {

// Up to `size` bytes of the file starting at `offset`; fewer at the end of the file, none
// when it cannot be opened or read.
std::vector<uint8_t> ReadFileBytes(const char* path, uint64_t offset, std::size_t size);

// The offset where the audio data begins: past any ID3v2 tags at the start of the file
// (0 when there is none). A tag whose size field is malformed counts as no tag.
uint64_t SkipId3v2(const char* path);

}  // namespace decoders
