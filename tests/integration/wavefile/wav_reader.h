// An independent reader of the WAV files the output writes, strict about the chunk layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavefile_test {

struct WavContent {
    bool valid = false;
    std::string error;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    bool hasFact = false;
    uint32_t factFrames = 0;
    std::vector<float> samples;  // interleaved
};

enum class Trailing { kForbidden, kAllowed };

// Walks RIFF/WAVE chunks; valid when the RIFF size matches the file (or, with
// Trailing::kAllowed, lies within it, as in a file still being written), "fmt " precedes
// "data" and the data size is a whole number of frames inside the declared size.
WavContent ReadWav(const std::string& path, Trailing trailing = Trailing::kForbidden);

}  // namespace wavefile_test
