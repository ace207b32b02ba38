// What the Ogg Vorbis and Opus plugin tests share: Ogg pages edited
// with their checksums kept valid (so that a made-up header reaches the codec rather than
// being dropped by the page layer), and where a seek landed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "damage_bytes.h"

namespace decoder_tests::ogg {

// Offset of page `index` (0 for the first), or the size when there are fewer pages.
std::size_t PageOffset(const Bytes& bytes, std::size_t index);
// Offset of the first packet's body: the first page's header and lacing values skipped.
std::size_t FirstPacket(const Bytes& bytes);
// Every page's checksum computed again after an edit.
void Reseal(Bytes& bytes);
// Every page moved to logical stream `serial` (and resealed): two files joined after this
// with different serials make a valid chained stream.
void SetSerial(Bytes& bytes, uint32_t serial);

// The Opus identification header ("OpusHead", version, channels, pre-skip (2 bytes), input
// rate (4), output gain (2, dB in Q7.8), mapping family) with `value` written little-endian
// over `size` bytes at `field`, resealed.
Bytes WithOpusHeader(Bytes bytes, std::size_t field, uint32_t value, int size);

// Where `got` (stereo, read after a seek) matches `reference` (stereo, read from the start),
// in frames relative to `frame`: the offset within +-4 frames with the smallest difference
// over `frames` frames, and that difference (RMS) in `error`.
int SeekOffset(const std::vector<double>& got, const std::vector<double>& reference,
               std::size_t frame, std::size_t frames, double* error);

}  // namespace decoder_tests::ogg
