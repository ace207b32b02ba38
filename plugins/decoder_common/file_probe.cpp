#include "file_probe.h"

#include <vector>

namespace decoders {

namespace {
constexpr std::size_t kId3HeaderSize = 10;
constexpr int kMaxChainedTags = 4;  // some taggers leave a second tag behind the first
}  // namespace

uint64_t SkipId3v2(const media_file::RegularFile& file) {
    uint64_t offset = 0;
    for (int i = 0; i < kMaxChainedTags; ++i) {
        const std::vector<uint8_t> h = file.read(offset, kId3HeaderSize);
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
