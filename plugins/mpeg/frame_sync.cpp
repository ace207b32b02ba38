/*
 * Recognises MPEG audio by parsing 4-byte frame headers and checking that they chain one after
 * another. ParseFrameHeader turns one header into version, layer, sample rate and byte length.
 * FindFrameRun tries each offset and hops from header to header by that length. HasXingFrameCount
 * looks inside the first frame of a found run for a Xing or Info tag.
 */
#include "frame_sync.h"

#include <cstring>

namespace mpeg {

namespace {
// kbit/s by bitrate index 1..14: [MPEG-1 layer 1, 2, 3, MPEG-2/2.5 layer 1, layer 2 and 3].
constexpr int kBitrates[4][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
};
constexpr int kLowBitrates[14] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Indexed by the 2-bit rate field, whose value 3 is rejected first; MPEG-2 and 2.5 divide the rate
// by 2 and 4, so 44100 becomes 22050 or 11025.
constexpr int kRates[3] = {44100, 48000, 32000};

// Four chained frames count anywhere; two count only when they end the whole file.
constexpr int kFramesForRun = 4;
constexpr int kFramesForShortFile = 2;
}  // namespace

std::optional<FrameHeader> ParseFrameHeader(const uint8_t* p) {
    // Needs 4 readable bytes at p; the first 11 bits must all be set (the frame sync).
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0) return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Rejects the reserved version, the reserved layer, free-format (0) and invalid (15) bitrate
    // indexes, the reserved rate and the reserved emphasis value.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (p[3] & 3) == 2) {
        return std::nullopt;
    }
    FrameHeader h;
    h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    // Layer bits 3, 2 and 1 mean layers 1, 2 and 3.
    h.layer = 4 - layerBits;
    h.mono = (p[3] >> 6) == 3;
    h.sampleRate = kRates[rateIndex] / (h.version == 10 ? 1 : h.version == 20 ? 2 : 4);
    int kbps;
    if (h.version == 10) {
        kbps = kBitrates[h.layer - 1][bitrateIndex - 1];
    } else {
        kbps = h.layer == 1 ? kBitrates[3][bitrateIndex - 1] : kLowBitrates[bitrateIndex - 1];
    }
    const long bitrate = kbps * 1000L;
    if (h.layer == 1) {
        // Layer 1 counts 4-byte slots: at 32 kbit/s and 32000 Hz, 12*32000/32000 = 12 slots, or 48
        // bytes.
        h.length = static_cast<std::size_t>((12 * bitrate / h.sampleRate + padding) * 4);
    } else if (h.layer == 3 && h.version != 10) {
        h.length = static_cast<std::size_t>(72 * bitrate / h.sampleRate + padding);
    } else {
        // For MPEG-1 layer III at 128 kbit/s and 44100 Hz without padding, 144*128000/44100 gives
        // 417 bytes after integer division.
        h.length = static_cast<std::size_t>(144 * bitrate / h.sampleRate + padding);
    }
    return h;
}

std::optional<std::size_t> FindFrameRun(const uint8_t* data, std::size_t size,
                                        std::size_t searchLimit, bool dataIsWholeFile) {
    // A start that fails moves the search on by one byte, not by a frame.
    for (std::size_t start = 0; start < searchLimit && start + 4 <= size; ++start) {
        const std::optional<FrameHeader> first = ParseFrameHeader(data + start);
        if (!first) continue;
        std::size_t at = start;
        int frames = 0;
        for (;;) {
            if (at + 4 > size) break;
            const std::optional<FrameHeader> h = ParseFrameHeader(data + at);
            // Bitrate and padding may change from frame to frame; version, layer and rate may not.
            if (!h || h->version != first->version || h->layer != first->layer ||
                h->sampleRate != first->sampleRate) {
                break;
            }
            at += h->length;
            // A frame counts only when it lies wholly inside data.
            if (at > size) break;
            if (++frames == kFramesForRun) return start;
        }
        // A 128-byte block that starts with TAG at the very end is an ID3v1 tag.
        const bool atEnd = at == size || (at + 128 == size && data[at] == 'T' &&
                                          data[at + 1] == 'A' && data[at + 2] == 'G');
        if (dataIsWholeFile && atEnd && frames >= kFramesForShortFile) return start;
    }
    return std::nullopt;
}

bool HasXingFrameCount(const uint8_t* frame, std::size_t size) {
    if (size < 4) return false;
    const std::optional<FrameHeader> h = ParseFrameHeader(frame);
    if (!h || h->layer != 3) return false;
    // The tag follows the side information, whose size depends on version and channels.
    const std::size_t sideInfo = h->version == 10 ? (h->mono ? 17 : 32) : (h->mono ? 9 : 17);
    const std::size_t at = 4 + sideInfo;
    // The 8 bytes are the tag name and its big-endian flags, which must fit in both the buffer and
    // this frame; MPEG-1 stereo needs 44 bytes.
    if (at + 8 > size || at + 8 > h->length) return false;
    const uint8_t* tag = frame + at;
    const bool named = std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
    return named && (tag[7] & 1) != 0;  // flag bit 0: the frame count is present
}

}  // namespace mpeg
