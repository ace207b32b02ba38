// An independent reader of the 32-bit float WAV files the WaveFile output writes, strict
// about the chunk layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test_support {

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

// What to make of bytes beyond the sizes the headers declare.
enum class Trailing {
    // A finished file: the RIFF size matches the file.
    kForbidden,
    // A file still being written whose header trails the audio: the RIFF size lies within
    // the file and the audio is what the "data" size declares.
    kAllowed,
    // A file still being written, read as far as it goes: the sizes are not checked and the
    // audio runs to the end of the file (whole samples only).
    kRead,
};

// Walks RIFF/WAVE chunks; valid when "fmt " precedes "data" and, unless Trailing::kRead,
// the RIFF size fits `trailing` and the data size is a whole number of frames inside it.
WavContent ReadWav(const std::string& path, Trailing trailing = Trailing::kForbidden);

}  // namespace quorvel::test_support
