// The part of a PCM source that knows a file format: it decodes stereo frames at the
// file's own rate and repositions by frame. StereoSource turns it into a PcmSource.
#pragma once

#include <cstdint>
#include <vector>

namespace decoders {

class FrameDecoder {
  public:
    virtual ~FrameDecoder() = default;
    // The file's rate in Hz (> 0) and its length in frames (0 when unknown).
    virtual double sampleRate() const = 0;
    virtual int64_t totalFrames() const = 0;
    // Appends at least one frame of interleaved stereo doubles (-1..1) to `out`, or
    // returns false at the end of the data or on a decode error; frames appended before
    // a false result stay valid. Once false, it stays false until a successful seek().
    virtual bool decode(std::vector<double>& out) = 0;
    // The next decode() starts exactly at `frame` (0 <= frame < totalFrames()). False on
    // failure; decode() then reports the end.
    virtual bool seek(int64_t frame) = 0;
};

}  // namespace decoders
