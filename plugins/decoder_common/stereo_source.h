// A PcmSource over a FrameDecoder: stereo doubles at the host's output rate, resampled with
// libsoxr when the file's rate differs, delivered in whole blocks.
//
// Every read does bounded work and holds bounded memory, whatever the file declares: it
// decodes at most one frame of the file at a time, resamples only as much as the read asked
// for, and keeps what is left (decoded input or resampled output) for the next read.
//
// Position bookkeeping: a "run" starts at a file frame (open or seek). The position is that
// frame's time plus the frames delivered since, counted at the output rate; soxr aligns its
// output with its input, so no filter delay needs subtracting.
//
// No exception leaves an operation: a failure inside read() ends the stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame_decoder.h"
#include "host_services.h"

struct soxr;

namespace decoders {

// The soxr quality recipe for the host's filter length in points (see the definition).
unsigned long SoxrRecipeForSinc(int points);

class StereoSource final : public quorvel::PcmSource {
  public:
    // A decoder whose rate is outside the plausible range gives a source that delivers
    // nothing; the factories refuse such files before they get here.
    StereoSource(std::unique_ptr<FrameDecoder> decoder, const HostServices& host);
    ~StereoSource() override;
    StereoSource(const StereoSource&) = delete;
    StereoSource& operator=(const StereoSource&) = delete;

    int channelCount() override { return 2; }
    double length() override;
    double position() override;
    void seek(double seconds) override;
    int read(double* buffer, int count) override;

  private:
    // Starts a new run at `frame`, resampling to `outputRate`.
    void restart(int64_t frame, double outputRate, bool seekDecoder);
    // The host's rate, or 0 when it has none or one no output has.
    double hostRate() const;
    int readUnchecked(double* buffer, int count);
    // Puts at most `frames` (> 0) new frames into output_ (empty on entry); false when
    // nothing more will come in this run.
    bool produce(std::size_t frames);
    // Makes sure decoded_ has unread frames, decoding the next frame of the file when it has
    // none; false at the end of the input.
    bool refill();
    std::size_t unreadInputFrames() const;

    std::unique_ptr<FrameDecoder> decoder_;
    HostServices host_;
    double fileRate_;
    double outputRate_ = 0;        // the rate of the current run; 0 before the first
    soxr* resampler_ = nullptr;    // null when the rates are equal
    std::vector<double> decoded_;  // stereo at the file rate, read from decodedHead_
    std::size_t decodedHead_ = 0;  // values
    std::vector<double> output_;   // stereo at the output rate, delivered from outputHead_
    std::size_t outputHead_ = 0;   // values
    int64_t runStartFrame_ = 0;
    int64_t runDeliveredValues_ = 0;
    bool inputEnded_ = false;
    bool finished_ = false;
};

}  // namespace decoders
