#include "wave64_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tags {
namespace {

// Chunks are named by GUID; these two begin with the names RIFF WAVE uses.
constexpr unsigned char kFmtGuid[16] = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11,
                                        0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr unsigned char kDataGuid[16] = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11,
                                         0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The "riff" GUID, its 64-bit size and the "wave" GUID.
constexpr uint64_t kFileHeaderBytes = 40;
// A chunk's GUID and 64-bit size, which counts this header too.
constexpr uint64_t kChunkHeaderBytes = 24;
// Real files have a handful of chunks (fmt, fact, bext, levl, data, ...).
constexpr int kMaxChunks = 64;
// WAVEFORMATEX without its extension: tag, channels, rate, byte rate, block align, bits.
constexpr std::size_t kFormatBytes = 16;

uint64_t Le(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

std::optional<Wave64Format> ParseFormat(const std::vector<uint8_t>& fmt) {
    if (fmt.size() < kFormatBytes) return std::nullopt;
    Wave64Format f;
    f.channels = static_cast<int>(Le(&fmt[2], 2));
    f.sampleRate = static_cast<uint32_t>(Le(&fmt[4], 4));
    f.blockAlign = static_cast<uint32_t>(Le(&fmt[12], 2));
    f.bitsPerSample = static_cast<int>(Le(&fmt[14], 2));
    if (f.channels == 0 || f.sampleRate == 0 || f.blockAlign == 0) return std::nullopt;
    return f;
}

}  // namespace

std::optional<Wave64Format> ReadWave64Format(FileWindow& file,
                                             uint64_t offset) {
    const uint64_t end = file.size();
    if (offset > end || end - offset < kFileHeaderBytes) return std::nullopt;
    std::optional<Wave64Format> format;
    uint64_t at = offset + kFileHeaderBytes;
    for (int i = 0; i < kMaxChunks && end - at >= kChunkHeaderBytes; ++i) {
        const std::vector<uint8_t> header = file.read(at, kChunkHeaderBytes);
        if (header.size() < kChunkHeaderBytes) return std::nullopt;
        const uint64_t size = Le(&header[16], 8);
        if (size < kChunkHeaderBytes) return std::nullopt;  // would not move on
        const uint64_t content = at + kChunkHeaderBytes;
        const uint64_t available = end - content;
        if (std::memcmp(header.data(), kFmtGuid, 16) == 0) {
            format = ParseFormat(file.read(content, kFormatBytes));
            if (!format) return std::nullopt;
        } else if (std::memcmp(header.data(), kDataGuid, 16) == 0) {
            if (!format) return std::nullopt;
            format->frames = std::min(size - kChunkHeaderBytes, available) / format->blockAlign;
            return format;
        }
        // Chunks are aligned to 8 bytes; a size past the file's end ends the walk.
        const uint64_t step = size + (8 - size % 8) % 8;
        if (step < size || step > end - at) return std::nullopt;
        at += step;
    }
    return std::nullopt;
}

}  // namespace tags
