// Writes interleaved audio as a 32-bit float WAV file (WAVE_FORMAT_IEEE_FLOAT, an 18-byte
// "fmt " chunk, a "fact" chunk, then "data"). The header's sizes are brought up to date
// every `kHeaderRefreshFrames` frames and at finish(), so a reader opening the file while
// it grows sees a valid file with the audio written so far. One thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace wavefile {

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter() { finish(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates or truncates the file and writes the header of an empty stream. False when the
    // file cannot be created or written.
    bool begin(const std::string& path, int sampleRate, int channels);
    // Appends `frames` frames of `channels` doubles each, stored as floats. Audio beyond
    // what a WAV file can describe (4 GiB) is dropped; so is everything after a write error.
    void append(const double* interleaved, int frames);
    // Writes the final sizes and closes the file. Harmless when nothing is open.
    void finish();

    bool isOpen() const { return file_ != nullptr; }
    uint64_t framesWritten() const { return frames_; }

  private:
    void refreshHeader();

    std::FILE* file_ = nullptr;
    int channels_ = 0;
    uint64_t frames_ = 0;
    uint64_t framesAtLastRefresh_ = 0;
    bool failed_ = false;
};

}  // namespace wavefile
