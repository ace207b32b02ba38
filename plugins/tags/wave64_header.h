// The audio properties of a Sony Wave64 file, read from its own header: TagLib has no
// Wave64 support, and the format holds no tags.
#pragma once

#include <cstdint>
#include <optional>

#include "file_window.h"

namespace tags {

struct Wave64Format {
    int channels = 0;
    uint32_t sampleRate = 0;
    int bitsPerSample = 0;
    uint32_t blockAlign = 0;  // bytes of one frame of all channels
    uint64_t frames = 0;      // whole frames the data chunk holds within the file
};

// The "fmt " chunk and the frames of the "data" chunk that follows it, for a file whose
// Wave64 header starts at `offset` (past any ID3v2 tag in front). Reads a bounded number of
// chunk headers, never a chunk's content beyond the format; a data chunk that claims more
// than the file holds counts what the file holds. Nothing when either chunk is missing or
// the format is unusable (no channels, no rate, no frame size).
std::optional<Wave64Format> ReadWave64Format(FileWindow& file,
                                             uint64_t offset);

}  // namespace tags
