#include "content_sniff.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tags {
namespace {

using Bytes = std::vector<unsigned char>;

// Total length of the ID3v2 tag starting at `b`, or 0 when `b` does not start one.
uint64_t Id3v2Length(const Bytes& b) {
    if (b.size() < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
    if (b[3] == 0xFF || b[4] == 0xFF) return 0;
    for (int i = 6; i < 10; ++i) {
        if (b[i] & 0x80) return 0;  // sizes are sync-safe: 7 bits per byte
    }
    uint64_t size =
        (uint64_t{b[6]} << 21) | (uint64_t{b[7]} << 14) | (uint64_t{b[8]} << 7) | uint64_t{b[9]};
    const bool hasFooter = (b[5] & 0x10) != 0;
    return 10 + size + (hasFooter ? 10 : 0);
}

// Length in bytes of the MPEG audio frame whose header is `h`, or 0 when `h` is not a
// usable frame header (bad sync, reserved values, free-format bit rate).
int MpegFrameLength(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
    const int bitrateIndex = (h[2] >> 4) & 15;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static constexpr std::array<std::array<int, 15>, 5> kBitrates = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // V1 L1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // V1 L2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // V1 L3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // V2 L1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // V2 L2/L3
    }};
    static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    int row = 0;
    if (mpeg1) {
        row = layer == 3 ? 0 : (layer == 2 ? 1 : 2);
    } else {
        row = layer == 3 ? 3 : 4;
    }
    const int bitrate = kBitrates[row][bitrateIndex] * 1000;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 3) return (12 * bitrate / rate + padding) * 4;
    const int factor = (layer == 1 && !mpeg1) ? 72 : 144;
    return factor * bitrate / rate + padding;
}

bool TwoMpegFramesAt(const media_file::RegularFile& in, uint64_t offset) {
    const Bytes first = in.read(offset, 4);
    if (first.size() < 4) return false;
    const int length = MpegFrameLength(first.data());
    if (length <= 0) return false;
    const Bytes second = in.read(offset + static_cast<uint64_t>(length), 4);
    return second.size() == 4 && MpegFrameLength(second.data()) > 0;
}

}  // namespace

AudioFormat SniffAudioFormat(const media_file::RegularFile& in) {
    if (!in.isOpen()) return AudioFormat::kUnknown;
    uint64_t offset = 0;
    bool tagged = false;
    // A file may carry more than one ID3v2 tag in a row; a handful is plenty.
    for (int i = 0; i < 8; ++i) {
        const uint64_t length = Id3v2Length(in.read(offset, 10));
        if (length == 0) break;
        offset += length;
        tagged = true;
    }
    const Bytes magic = in.read(offset, 4);
    if (magic.size() == 4 && magic[0] == 'f' && magic[1] == 'L' && magic[2] == 'a' &&
        magic[3] == 'C') {
        return AudioFormat::kFlac;
    }
    if (tagged || TwoMpegFramesAt(in, offset)) return AudioFormat::kMp3;
    return AudioFormat::kUnknown;
}

}  // namespace tags
