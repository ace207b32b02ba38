// libwavpack behind the FrameDecoder interface: lossless and hybrid WavPack, the hybrid
// lossless again when its correction file (.wvc) lies beside it.
#pragma once

#include <wavpack/wavpack.h>

#include <memory>
#include <string>

#include "frame_decoder.h"
#include "stereo_mix.h"
#include "stream_reader.h"

namespace wavpack {

class WavpackDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is a regular file that media_format::Sniff calls WavPack, with a
    // plausible header (rate, channels, sample size, a known length above zero; see
    // media_limits.h) and a first block that decodes. When the first block does not say
    // the length (a file written to a pipe), the library takes it from the last block; a
    // file whose length it cannot find is refused, as counting would mean decoding it whole.
    static std::unique_ptr<WavpackDecoder> Open(const char* path);
    ~WavpackDecoder() override;
    WavpackDecoder(const WavpackDecoder&) = delete;
    WavpackDecoder& operator=(const WavpackDecoder&) = delete;

    double sampleRate() const override { return rate_; }
    int64_t totalFrames() const override { return total_; }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    WavpackDecoder() = default;
    bool start(media_file::RegularFile file, uint64_t offset, const std::string& path);
    // Opens a context reading from the start of the file(s), closing any open one.
    bool openContext();
    void closeContext();
    bool readHeader();
    bool unpack(std::vector<double>& out);

    std::unique_ptr<StreamReader> file_;
    std::unique_ptr<StreamReader> correction_;  // null without a correction file
    WavpackContext* context_ = nullptr;
    double rate_ = 0;
    int channels_ = 0;
    int bits_ = 0;  // integers arrive right-aligned in this many bits
    bool floating_ = false;
    int64_t total_ = 0;
    std::unique_ptr<decoders::StereoMix> mix_;
    std::vector<int32_t> samples_;
    std::vector<float> floats_;
    int64_t position_ = 0;  // the next frame decode() delivers
    int errors_ = 0;        // damaged blocks seen by the context
    bool ended_ = false;
    std::vector<double> firstBlock_;  // decoded while opening, handed out first
};

}  // namespace wavpack
