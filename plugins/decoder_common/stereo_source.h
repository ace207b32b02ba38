// A PcmSource over a FrameDecoder: stereo doubles at the host's output rate, resampled with
// libsoxr when the file's rate differs, delivered in whole blocks.
//
// Position bookkeeping: a "run" starts at a file frame (open or seek). The position is that
// frame's time plus the frames delivered since, counted at the output rate; soxr aligns its
// output with its input, so no filter delay needs subtracting.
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
    // Adds to output_; false when nothing more will come in this run.
    bool produce();
    void resample(const double* input, std::size_t frames);
    void flushResampler();

    std::unique_ptr<FrameDecoder> decoder_;
    HostServices host_;
    double fileRate_;
    double outputRate_ = 0;        // the rate of the current run; 0 before the first
    soxr* resampler_ = nullptr;    // null when the rates are equal
    std::vector<double> decoded_;  // stereo at the file rate, about to be resampled
    std::vector<double> output_;   // stereo at the output rate, delivered from outputHead_
    std::size_t outputHead_ = 0;
    int64_t runStartFrame_ = 0;
    int64_t runDeliveredValues_ = 0;
    bool inputEnded_ = false;
    bool finished_ = false;
};

}  // namespace decoders
