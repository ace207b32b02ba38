#include "stereo_source.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace decoders {

namespace {
constexpr int kChannels = 2;
}  // namespace

// The host offers filter lengths of 16, 64, 192, 384, 512 and 768 points; soxr offers
// recipes instead of lengths. Each length maps to the recipe whose cost and pass band are
// closest to a windowed sinc of that size:
//   up to 16 points   -> SOXR_QQ  (cubic interpolation, the cheapest)
//   up to 64 points   -> SOXR_LQ  (16-bit, wide transition band; the default of 64)
//   up to 192 points  -> SOXR_MQ  (16-bit, narrower transition band)
//   up to 512 points  -> SOXR_HQ  (20-bit)
//   more              -> SOXR_VHQ (28-bit)
// Values the user stored outside the offered list fall into the same bands; zero or
// negative values mean the default.
unsigned long SoxrRecipeForSinc(int points) {
    if (points <= 0) points = 64;
    if (points <= 16) return SOXR_QQ;
    if (points <= 64) return SOXR_LQ;
    if (points <= 192) return SOXR_MQ;
    if (points <= 512) return SOXR_HQ;
    return SOXR_VHQ;
}

StereoSource::StereoSource(std::unique_ptr<FrameDecoder> decoder, const HostServices& host)
    : decoder_(std::move(decoder)), host_(host), fileRate_(decoder_->sampleRate()) {
    const double rate = host_.outputRate();
    if (rate > 0) restart(0, rate, false);
}

StereoSource::~StereoSource() {
    if (resampler_) soxr_delete(resampler_);
}

double StereoSource::length() {
    return static_cast<double>(decoder_->totalFrames()) / fileRate_;
}

double StereoSource::position() {
    double seconds = runStartFrame_ / fileRate_;
    if (outputRate_ > 0) seconds += (runDeliveredValues_ / kChannels) / outputRate_;
    // Resampled runs may round a frame or two beyond the end.
    const double end = length();
    return end > 0 ? std::min(seconds, end) : seconds;
}

void StereoSource::seek(double seconds) {
    const int64_t total = decoder_->totalFrames();
    int64_t frame = std::isfinite(seconds) ? std::llround(std::max(0.0, seconds) * fileRate_) : 0;
    if (std::isinf(seconds) && seconds > 0) frame = total;
    frame = std::min(frame, total);
    // A rate of 0 keeps the previous run's rate; read() reports the end meanwhile.
    const double rate = host_.outputRate();
    restart(frame, rate > 0 ? rate : outputRate_, true);
}

int StereoSource::read(double* buffer, int count) {
    if (!buffer || count <= 0) return 0;
    const double rate = host_.outputRate();
    if (rate <= 0) return 0;
    if (rate != outputRate_) {
        // The output changed under us: continue from where the listener is, at the new rate.
        restart(std::llround(position() * fileRate_), rate, outputRate_ > 0);
    }
    std::size_t written = 0;
    const auto wanted = static_cast<std::size_t>(count);
    while (written < wanted) {
        if (outputHead_ == output_.size()) {
            output_.clear();
            outputHead_ = 0;
            if (!produce()) break;
            continue;
        }
        const std::size_t n = std::min(wanted - written, output_.size() - outputHead_);
        std::memcpy(buffer + written, output_.data() + outputHead_, n * sizeof(double));
        outputHead_ += n;
        written += n;
    }
    if (written == 0) return 0;
    runDeliveredValues_ += static_cast<int64_t>(written);
    std::fill(buffer + written, buffer + wanted, 0.0);
    return count;
}

void StereoSource::restart(int64_t frame, double outputRate, bool seekDecoder) {
    output_.clear();
    outputHead_ = 0;
    runStartFrame_ = frame;
    runDeliveredValues_ = 0;
    finished_ = false;
    inputEnded_ = frame >= decoder_->totalFrames() && decoder_->totalFrames() > 0;
    if (seekDecoder && !inputEnded_) inputEnded_ = !decoder_->seek(frame);

    if (resampler_) soxr_delete(resampler_);
    resampler_ = nullptr;
    outputRate_ = outputRate;
    if (outputRate <= 0 || outputRate == fileRate_) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SoxrRecipeForSinc(host_.sincPoints()), 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    resampler_ = soxr_create(fileRate_, outputRate, kChannels, &error, &io, &quality, &runtime);
    if (error) {
        if (resampler_) soxr_delete(resampler_);
        resampler_ = nullptr;
        inputEnded_ = finished_ = true;  // better silence than audio at the wrong speed
    }
}

bool StereoSource::produce() {
    if (finished_) return false;
    if (inputEnded_) {
        if (resampler_) flushResampler();
        finished_ = true;
        return !output_.empty();
    }
    decoded_.clear();
    if (!decoder_->decode(decoded_)) inputEnded_ = true;
    if (!resampler_) {
        output_.swap(decoded_);
    } else if (!decoded_.empty()) {
        resample(decoded_.data(), decoded_.size() / kChannels);
    }
    return true;
}

void StereoSource::resample(const double* input, std::size_t frames) {
    const double ratio = outputRate_ / fileRate_;
    std::size_t consumed = 0;
    for (;;) {
        const auto room = static_cast<std::size_t>(std::ceil((frames - consumed) * ratio)) + 256;
        const std::size_t start = output_.size();
        output_.resize(start + room * kChannels);
        std::size_t used = 0, made = 0;
        soxr_process(resampler_, input + consumed * kChannels, frames - consumed, &used,
                     output_.data() + start, room, &made);
        output_.resize(start + made * kChannels);
        consumed += used;
        if (consumed >= frames && made < room) return;
        if (used == 0 && made == 0) return;  // soxr refuses to progress: give up on this chunk
    }
}

void StereoSource::flushResampler() {
    constexpr std::size_t kRoom = 4096;
    for (;;) {
        const std::size_t start = output_.size();
        output_.resize(start + kRoom * kChannels);
        std::size_t made = 0;
        soxr_process(resampler_, nullptr, 0, nullptr, output_.data() + start, kRoom, &made);
        output_.resize(start + made * kChannels);
        if (made < kRoom) return;
    }
}

}  // namespace decoders
