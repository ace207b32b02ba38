// The fixed start of a resampler fuzz input, so that seeds can name their parameters; the
// operations follow it (see resampler_fuzz.cpp). Little-endian, no padding.
#pragma once

#include <cstdint>

namespace fuzz {

struct __attribute__((packed)) ResamplerInput {
    uint32_t fileRate;    // Hz, as the decoder reports it
    uint32_t outputRate;  // Hz, as the host reports it at the start
    int16_t sincPoints;
    uint64_t totalFrames;  // what the decoder claims (40 bits used)
    uint32_t available;    // what it really delivers (20 bits used, at most the total)
    uint16_t blockFrames;  // per decode(); 0 means 1
    uint8_t flags;         // bit 0: the decoder now and then succeeds without a frame
};
static_assert(sizeof(ResamplerInput) == 25);

}  // namespace fuzz
