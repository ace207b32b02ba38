/*
 * Reads and rewrites raw Ogg byte streams for the codec tests. Pages walks the page chain from
 * offset 0 and stops at the first bytes that are not a whole page starting with "OggS".
 * PageOffset, Reseal and SetSerial all build on that walk, so pages after truncation or garbage
 * are never touched. SeekOffset compares interleaved stereo sample vectors to find where a seek
 * landed.
 */
#include "ogg_test_support.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace decoder_tests::ogg {

namespace {

// Fixed header size; byte 26 holds the segment count, and the lacing values follow it.
constexpr std::size_t kPageHeader = 27;

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, processed most significant bit first,
// starting from 0, with no final XOR.
uint32_t OggCrc(const uint8_t* data, std::size_t size) {
    uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Offsets and sizes of the whole pages at the start of `bytes`.
std::vector<std::pair<std::size_t, std::size_t>> Pages(const Bytes& bytes) {
    std::vector<std::pair<std::size_t, std::size_t>> pages;
    std::size_t at = 0;
    while (at + kPageHeader <= bytes.size() &&
           std::equal(bytes.begin() + at, bytes.begin() + at + 4, "OggS")) {
        const std::size_t segments = bytes[at + 26];
        if (at + kPageHeader + segments > bytes.size()) break;
        // Page size is the header, plus the lacing values, plus their sum; for example, segments
        // of 255 and 10 give 27 + 2 + 265 = 294.
        std::size_t size = kPageHeader + segments;
        for (std::size_t i = 0; i < segments; ++i) size += bytes[at + kPageHeader + i];
        if (at + size > bytes.size()) break;
        pages.emplace_back(at, size);
        at += size;
    }
    return pages;
}

void PutLe32(Bytes& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::size_t PageOffset(const Bytes& bytes, std::size_t index) {
    const auto pages = Pages(bytes);
    // A missing page yields the stream size, so cutting at it keeps everything.
    return index < pages.size() ? pages[index].first : bytes.size();
}

std::size_t FirstPacket(const Bytes& bytes) {
    // The first packet is taken to start right after the first page's lacing table.
    return bytes.size() > kPageHeader ? kPageHeader + bytes[26] : bytes.size();
}

void Reseal(Bytes& bytes) {
    for (const auto& [at, size] : Pages(bytes)) {
        // The checksum is computed with its own field set to zero, so the field must be cleared
        // first.
        PutLe32(bytes, at + 22, 0);
        PutLe32(bytes, at + 22, OggCrc(bytes.data() + at, size));
    }
}

void SetSerial(Bytes& bytes, uint32_t serial) {
    // Bytes 14–17 hold the serial; they are covered by the checksum, hence the reseal.
    for (const auto& [at, size] : Pages(bytes)) PutLe32(bytes, at + 14, serial);
    Reseal(bytes);
}

Bytes WithOpusHeader(Bytes bytes, std::size_t field, uint32_t value, int size) {
    bytes = WithLe(std::move(bytes), FirstPacket(bytes) + field, value, size);
    Reseal(bytes);
    return bytes;
}

int SeekOffset(const std::vector<double>& got, const std::vector<double>& reference,
               std::size_t frame, std::size_t frames, double* error) {
    int best = 0;
    double bestError = std::numeric_limits<double>::infinity();
    // Each candidate start from frame − 4 to frame + 4 is tried, skipping starts before frame 0.
    for (int offset = -4; offset <= 4; ++offset) {
        if (static_cast<long long>(frame) + offset < 0) continue;
        const std::size_t start = frame + offset;
        // The inner min clamps the start so the subtraction cannot wrap when the start lies past
        // the reference's end.
        const std::size_t n = std::min(
            {frames, got.size() / 2, reference.size() / 2 - std::min(start, reference.size() / 2)});
        if (n == 0) continue;
        double sum = 0;
        for (std::size_t i = 0; i < 2 * n; ++i) {
            const double d = got[i] - reference[2 * start + i];
            sum += d * d;
        }
        const double rms = std::sqrt(sum / (2.0 * n));
        // A strict comparison keeps the most negative offset on ties; if every candidate was
        // empty, the result is 0 with an infinite error.
        if (rms < bestError) {
            bestError = rms;
            best = offset;
        }
    }
    *error = bestError;
    return best;
}

}  // namespace decoder_tests::ogg
