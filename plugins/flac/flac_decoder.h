// libFLAC's stream decoder behind the FrameDecoder interface.
#pragma once

#include <FLAC/stream_decoder.h>

#include <memory>

#include "frame_decoder.h"
#include "regular_file.h"
#include "stereo_mix.h"

namespace flac {

class FlacDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is a regular file holding FLAC (by its "fLaC" signature, after
    // any ID3v2 tag) with a plausible stream description (rate, channels, sample size,
    // length; see media_limits.h) and a first frame that decodes.
    static std::unique_ptr<FlacDecoder> Open(const char* path);
    ~FlacDecoder() override;
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    double sampleRate() const override { return rate_; }
    int64_t totalFrames() const override { return static_cast<int64_t>(total_); }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    FlacDecoder();
    bool start(media_file::RegularFile file);
    bool readStreamInfo();
    bool countFrames();

    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                  const FLAC__int32* const planes[], void* self);
    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void* self);
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

    FLAC__StreamDecoder* decoder_;
    unsigned rate_ = 0;
    unsigned channels_ = 0;
    unsigned bits_ = 0;
    unsigned minBlockSize_ = 0;
    unsigned maxBlockSize_ = 0;
    uint64_t total_ = 0;
    bool haveInfo_ = false;
    bool failed_ = false;  // a decode error: the stream ends here
    std::unique_ptr<decoders::StereoMix> mix_;
    std::vector<double>* sink_ = nullptr;  // where OnWrite appends; null while counting
    uint64_t counted_ = 0;
    std::vector<double> firstFrame_;  // decoded while opening, handed out first
};

}  // namespace flac
