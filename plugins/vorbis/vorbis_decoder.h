// libvorbisfile behind the FrameDecoder interface.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "file_cursor.h"
#include "frame_decoder.h"
#include "stereo_mix.h"

namespace vorbis {

class VorbisDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is a regular file whose content is Ogg Vorbis (media_format's
    // sniff) with a plausible rate, channel count and length (media_limits.h).
    static std::unique_ptr<VorbisDecoder> Open(const char* path);
    ~VorbisDecoder() override;
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    double sampleRate() const override { return rate_; }
    int64_t totalFrames() const override { return total_; }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    explicit VorbisDecoder(decoders::FileCursor cursor);
    bool start();
    // Counts the links from the first on that share its rate and channel count, and their
    // frames: a chained file plays up to the first link that changes either.
    bool measureLinks();
    // One ov_read_float call (repeated over a bounded number of holes); the frames read and
    // their link, or 0 frames at the end or on an error.
    long readFrames(float*** planes, int* link);

    decoders::FileCursor cursor_;
    OggVorbis_File file_{};
    bool opened_ = false;
    long rate_ = 0;
    int channels_ = 0;
    int links_ = 0;         // the leading links that play
    int64_t total_ = 0;     // their frames
    int64_t position_ = 0;  // the frame the next decode() starts at
    bool ended_ = false;
    std::unique_ptr<decoders::StereoMix> mix_;
};

}  // namespace vorbis
