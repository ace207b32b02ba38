// libsndfile behind the FrameDecoder interface, for the uncompressed container formats:
// WAV (RIFF, RIFX, RF64), AIFF/AIFF-C and Wave64.
#pragma once

#include <sndfile.h>

#include <memory>

#include "frame_decoder.h"
#include "stereo_mix.h"
#include "virtual_file.h"

namespace sndfile {

class SndfileDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is a regular file that media_format::Sniff calls WAV, AIFF or
    // Wave64, libsndfile opens it as one of those, and its header is plausible (rate,
    // channels, a length above zero that its data can hold; see media_limits.h).
    static std::unique_ptr<SndfileDecoder> Open(const char* path);
    ~SndfileDecoder() override;
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    double sampleRate() const override { return info_.samplerate; }
    int64_t totalFrames() const override { return info_.frames; }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    explicit SndfileDecoder(VirtualFile file) : file_(std::move(file)) {}
    bool start();
    bool plausible() const;

    VirtualFile file_;  // read by sndfile_; never moves while it is open
    SNDFILE* sndfile_ = nullptr;
    SF_INFO info_{};
    bool floating_ = false;  // float or double samples, read as floats
    std::unique_ptr<decoders::StereoMix> mix_;
    std::vector<int32_t> ints_;
    std::vector<float> floats_;
    int64_t position_ = 0;  // the next frame decode() delivers
    bool ended_ = false;
};

}  // namespace sndfile
