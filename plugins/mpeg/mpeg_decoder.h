// mpg123 behind the FrameDecoder interface: always stereo floats, gapless, with an exact
// length from the Xing/LAME header or else from a scan of all frames.
#pragma once

#include <cstdint>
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

    // What mpg123 reads the file through: large reads served from a window of the file, so
    // that playing costs a system call per window instead of two per frame.
    class Input {
      public:
        explicit Input(media_file::RegularFile file) : file_(std::move(file)) {}
        const media_file::RegularFile& file() const { return file_; }
        // read() and lseek() as mpg123 calls them.
        long read(void* buffer, std::size_t count);
        int64_t seek(int64_t offset, int whence);

      private:
        media_file::RegularFile file_;
        std::vector<uint8_t> window_;
        uint64_t windowStart_ = 0;
        uint64_t position_ = 0;
    };

  private:
    MpegDecoder();
    bool start(media_file::RegularFile file, bool lengthInHeader);
    bool PlausibleLength(int64_t frames) const;

    std::unique_ptr<Input> input_;  // declared first: gone after mpg123's handle
    mpg123_handle_struct* handle_;
    long rate_ = 0;
    int64_t total_ = 0;
    bool ended_ = false;
};

}  // namespace mpeg
