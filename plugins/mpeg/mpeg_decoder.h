// mpg123 behind the FrameDecoder interface: always stereo floats, gapless, with an exact
// length from the Xing/LAME header or else from a scan of all frames.
#pragma once

#include <memory>
#include <vector>

#include "frame_decoder.h"
#include "regular_file.h"

struct mpg123_handle_struct;

namespace mpeg {

class MpegDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is a regular file that starts (after any ID3v2 tag) with a run of
    // valid MPEG audio frames that mpg123 opens and decodes, at a plausible rate and length
    // (see media_limits.h).
    static std::unique_ptr<MpegDecoder> Open(const char* path);
    ~MpegDecoder() override;
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    double sampleRate() const override { return static_cast<double>(rate_); }
    int64_t totalFrames() const override { return total_; }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    MpegDecoder();
    bool start(media_file::RegularFile file, bool lengthInHeader);
    bool PlausibleLength(int64_t frames) const;

    media_file::RegularFile file_;  // declared first: closed after mpg123's handle
    mpg123_handle_struct* handle_;
    long rate_ = 0;
    int64_t total_ = 0;
    bool ended_ = false;
    std::vector<float> buffer_;
};

}  // namespace mpeg
