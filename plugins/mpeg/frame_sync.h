// Recognising MPEG audio by its frame headers, before handing a file to mpg123 (which
// would happily "find" a frame in almost any data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mpeg {

struct FrameHeader {
    int version;  // 10 = MPEG-1, 20 = MPEG-2, 25 = MPEG-2.5
    int layer;    // 1..3
    int sampleRate;
    bool mono;
    std::size_t length;  // bytes of the whole frame
};

// The header at `p` (4 bytes), or nothing when it is not a valid fixed-rate header
// (free-format frames are not recognised).
std::optional<FrameHeader> ParseFrameHeader(const uint8_t* p);

// The offset within `data`'s first `searchLimit` bytes where a run of consecutive frames of
// the same version, layer and rate starts: four of them, or at least two that end exactly
// at the end of `data` (or at an ID3v1 tag there) when `dataIsWholeFile` says the file ends
// there. Nothing when there is no such run.
std::optional<std::size_t> FindFrameRun(const uint8_t* data, std::size_t size,
                                        std::size_t searchLimit, bool dataIsWholeFile);

// True when the layer III frame at `frame` (`size` bytes available) is a Xing or Info header
// that counts the stream's frames, so the decoder knows the length without a scan.
bool HasXingFrameCount(const uint8_t* frame, std::size_t size);

}  // namespace mpeg
