// libopusfile behind the FrameDecoder interface.
#pragma once

#include <opusfile.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "file_cursor.h"
#include "frame_decoder.h"
#include "stereo_mix.h"

namespace opus {

class OpusFileDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is a regular file whose content is Ogg Opus (media_format's
    // sniff) with 1 to 8 channels in its first link and a plausible length.
    static std::unique_ptr<OpusFileDecoder> Open(const char* path);
    ~OpusFileDecoder() override;
    OpusFileDecoder(const OpusFileDecoder&) = delete;
    OpusFileDecoder& operator=(const OpusFileDecoder&) = delete;

    // Opus always decodes at 48 kHz, whatever rate the encoder was given.
    double sampleRate() const override { return 48000.0; }
    int64_t totalFrames() const override { return total_; }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    explicit OpusFileDecoder(decoders::FileCursor cursor);
    bool start();
    // Counts the links from the first on whose channel count the mix can fold (1..8), and
    // their frames: a chained file plays up to the first link that has more.
    bool measureLinks();
    // One op_read_float call (repeated over a bounded number of holes); the frames read and
    // their link, or 0 frames at the end or on an error.
    int readFrames(int* link);
    // Makes mix_ fold `link`'s channels; false when it has a count no mix exists for.
    bool useLink(int link);

    decoders::FileCursor cursor_;
    OggOpusFile* file_ = nullptr;
    int links_ = 0;         // the leading links that play
    int64_t total_ = 0;     // their frames
    int64_t position_ = 0;  // the frame the next decode() starts at
    bool ended_ = false;
    std::vector<float> buffer_;  // interleaved, room for the longest Opus packet
    int mixLink_ = -1;           // the link mix_ was built for
    std::unique_ptr<decoders::StereoMix> mix_;
};

}  // namespace opus
