#include "file_probe.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace decoders {

namespace {
constexpr std::size_t kId3HeaderSize = 10;
constexpr int kMaxChainedTags = 4;  // some taggers leave a second tag behind the first
}  // namespace

std::vector<uint8_t> ReadFileBytes(const char* path, uint64_t offset, std::size_t size) {
    std::vector<uint8_t> bytes;
    if (!path) return bytes;
    // Paths are UTF-8 everywhere in the program.
    std::ifstream file(std::filesystem::path(reinterpret_cast<const char8_t*>(path)),
                       std::ios::binary);
    if (!file || offset > static_cast<uint64_t>(INT64_MAX)) return bytes;
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file) return bytes;
    bytes.resize(size);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

uint64_t SkipId3v2(const char* path) {
    uint64_t offset = 0;
    for (int i = 0; i < kMaxChainedTags; ++i) {
        const std::vector<uint8_t> h = ReadFileBytes(path, offset, kId3HeaderSize);
        if (h.size() < kId3HeaderSize || h[0] != 'I' || h[1] != 'D' || h[2] != '3' ||
            h[3] == 0xff || h[4] == 0xff || (h[6] | h[7] | h[8] | h[9]) & 0x80) {
            break;
        }
        // The size is "synchsafe": four bytes of seven bits; a footer adds ten bytes.
        const uint64_t body = (uint64_t{h[6]} << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
        const bool footer = (h[5] & 0x10) != 0;
        offset += kId3HeaderSize + body + (footer ? kId3HeaderSize : 0);
    }
    return offset;
}

}  // namespace decoders
