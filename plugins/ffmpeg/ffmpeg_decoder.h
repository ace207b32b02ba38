// libavcodec decoding the audio stream of a MediaInput behind the FrameDecoder interface.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>
#include <vector>

#include "frame_decoder.h"
#include "frame_mixer.h"
#include "media_input.h"

namespace ffmpeg_backend {

class FfmpegDecoder final : public decoders::FrameDecoder {
  public:
    // Null unless the file is one this backend decodes (see MediaInput::Open) with a
    // plausible rate, channel count and length (media_limits.h) and a first frame that
    // decodes.
    static std::unique_ptr<FfmpegDecoder> Open(const char* path);
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    double sampleRate() const override { return rate_; }
    int64_t totalFrames() const override { return total_; }
    bool decode(std::vector<double>& out) override;
    bool seek(int64_t frame) override;

  private:
    explicit FfmpegDecoder(std::unique_ptr<MediaInput> input) : input_(std::move(input)) {}
    bool start();
    bool openCodec();
    void readLength();
    // Decodes the next frame into frame_; false at the end of the stream or on an error.
    bool nextFrame();
    // Sends the next packet of the audio stream to the codec, or the end of the input.
    bool feedPacket();
    // The first frame of the file frame_ starts at; false when it carries no time.
    bool frameStart(int64_t& start) const;
    // Mixes frame_ from its frame `skip` on, up to the length, into `out`.
    bool take(int64_t skip, std::vector<double>& out);
    // Decodes and drops up to `target` after the demuxer has been repositioned; with
    // `haveFrame` frame_ already holds the first frame to look at.
    bool dropUntil(int64_t target, bool haveFrame = false);
    // An iTunes gapless tag (iTunSMPB) on a file without an edit list: the codec's priming
    // and padding are dropped by its counts.
    void readItunesGapless();
    bool reposition(int64_t frame);

    std::unique_ptr<MediaInput> input_;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    FrameMixer mixer_;
    double rate_ = 0;
    int64_t total_ = 0;
    bool exactLength_ = false;        // total_ is the stream's own count: nothing plays past it
    int64_t origin_ = AV_NOPTS_VALUE; // time of the first frame, in the stream's time base
    int64_t position_ = 0;            // the file frame after what has been decoded
    bool draining_ = false;           // the input has ended; the codec hands out what it holds
    bool ended_ = false;
    bool skipSideData_ = false;       // the demuxer told the codec what to trim (an edit list)
    int64_t lead_ = 0;                // priming frames before the file's frame 0
    std::vector<double> pending_;     // decoded while opening or seeking, handed out first
};

}  // namespace ffmpeg_backend
