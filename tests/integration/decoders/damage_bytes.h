// Byte edits the damaged-file tests of every decoder plugin make: a file cut short, joined
// to another, or with random bytes or a made-up header field written over part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoder_tests {

using Bytes = std::vector<uint8_t>;

// The first `size` bytes.
Bytes Cut(Bytes bytes, std::size_t size);
Bytes Concat(Bytes a, const Bytes& b);
// `count` random bytes (from `seed`) written from the fraction `where` of the file on, no
// further than its end.
Bytes SpoilAt(Bytes bytes, double where, std::size_t count, uint32_t seed);
// The same over the middle of the file.
Bytes SpoilMiddle(Bytes bytes, std::size_t count, uint32_t seed = 7);
// The bytes with `value` written little-endian over `size` bytes at `offset`.
Bytes WithLe(Bytes bytes, std::size_t offset, uint64_t value, int size);

}  // namespace decoder_tests
