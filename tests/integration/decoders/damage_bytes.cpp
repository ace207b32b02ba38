/*
 * Byte edits for the damaged-file tests. Each function takes its buffer by value and returns the
 * changed copy, so calls can be chained, as in Concat(Cut(b, 42), noise).
 */
#include "damage_bytes.h"

#include <algorithm>

#include "audio_fixtures.h"

namespace decoder_tests {

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes SpoilAt(Bytes bytes, double where, std::size_t count, uint32_t seed) {
    const Bytes noise = quorvel::fixtures::RandomBytes(count, seed);
    // The start is truncated toward zero, so 1000 bytes at 0.5 start at 500. Writes stop at the
    // end, so the size never changes.
    const auto at = static_cast<std::size_t>(static_cast<double>(bytes.size()) * where);
    for (std::size_t i = 0; i < count && at + i < bytes.size(); ++i) bytes[at + i] = noise[i];
    return bytes;
}

Bytes SpoilMiddle(Bytes bytes, std::size_t count, uint32_t seed) {
    return SpoilAt(std::move(bytes), 0.5, count, seed);
}

Bytes WithLe(Bytes bytes, std::size_t offset, uint64_t value, int size) {
    for (int i = 0; i < size && offset + i < bytes.size(); ++i) {
        // Byte i holds bits 8i to 8i+7, lowest byte first.
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}

}  // namespace decoder_tests
