#include "stereo_source.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media_limits.h"

namespace decoders {

namespace {
constexpr int kChannels = 2;
// A decoder that keeps reporting success without delivering a frame is taken at its word
// this many times in one read, then the stream ends.
constexpr int kMaxEmptyDecodes = 64;
// The most input frames handed to soxr in one call; it takes only what the output room
// needs, this only bounds what it is offered.
constexpr std::size_t kMaxInputChunk = 1 << 16;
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
    if (!media_limits::PlausibleSampleRate(fileRate_)) {
        fileRate_ = 0;
        finished_ = inputEnded_ = true;
        return;
    }
    const double rate = hostRate();
    if (rate > 0) restart(0, rate, false);
}

StereoSource::~StereoSource() {
    if (resampler_) soxr_delete(resampler_);
}

double StereoSource::hostRate() const {
    const double rate = host_.outputRate();
    return media_limits::PlausibleSampleRate(rate) ? rate : 0.0;
}

double StereoSource::length() {
    if (fileRate_ <= 0) return 0.0;
    return static_cast<double>(decoder_->totalFrames()) / fileRate_;
}

double StereoSource::position() {
    if (fileRate_ <= 0) return 0.0;
    double seconds = runStartFrame_ / fileRate_;
    if (outputRate_ > 0) seconds += (runDeliveredValues_ / kChannels) / outputRate_;
    // Resampled runs may round a frame or two beyond the end.
    const double end = length();
    return end > 0 ? std::min(seconds, end) : seconds;
}

void StereoSource::seek(double seconds) {
    if (fileRate_ <= 0) return;
    try {
        const int64_t total = decoder_->totalFrames();
        const double target = std::isfinite(seconds) ? std::max(0.0, seconds) * fileRate_ : 0.0;
        int64_t frame = target < static_cast<double>(total) ? std::llround(target) : total;
        if (std::isinf(seconds) && seconds > 0) frame = total;
        frame = std::min(frame, total);
        // A rate of 0 keeps the previous run's rate; read() reports the end meanwhile.
        const double rate = hostRate();
        restart(frame, rate > 0 ? rate : outputRate_, true);
    } catch (...) {
        // Out of memory while seeking: the stream ends here.
        inputEnded_ = finished_ = true;
    }
}

int StereoSource::read(double* buffer, int count) {
    if (!buffer || count <= 0) return 0;
    try {
        return readUnchecked(buffer, count);
    } catch (...) {
        // Out of memory, or a decoder's failure: the stream ends here.
        inputEnded_ = finished_ = true;
        output_.clear();
        outputHead_ = 0;
        return 0;
    }
}

int StereoSource::readUnchecked(double* buffer, int count) {
    const double rate = hostRate();
    if (rate <= 0 || fileRate_ <= 0) return 0;
    if (rate != outputRate_) {
        // The output changed under us: continue from where the listener is, at the new rate.
        const double at = std::min(position() * fileRate_, static_cast<double>(INT64_MAX / 2));
        restart(std::llround(at), rate, outputRate_ > 0);
    }
    std::size_t written = 0;
    const auto wanted = static_cast<std::size_t>(count);
    while (written < wanted) {
        if (outputHead_ == output_.size()) {
            output_.clear();
            outputHead_ = 0;
            // Whole frames only; an odd count gets one value more than it asked for, which
            // stays here for the next read.
            const std::size_t frames = (wanted - written + kChannels - 1) / kChannels;
            if (!produce(frames)) break;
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
    // Only the track's own samples count, so that a following track can join at the
    // exact sample.
    return static_cast<int>(written);
}

void StereoSource::restart(int64_t frame, double outputRate, bool seekDecoder) {
    output_.clear();
    outputHead_ = 0;
    decoded_.clear();
    decodedHead_ = 0;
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
    if (error || !resampler_) {
        if (resampler_) soxr_delete(resampler_);
        resampler_ = nullptr;
        inputEnded_ = finished_ = true;  // better silence than audio at the wrong speed
    }
}

std::size_t StereoSource::unreadInputFrames() const {
    return (decoded_.size() - decodedHead_) / kChannels;
}

bool StereoSource::refill() {
    if (unreadInputFrames() > 0) return true;
    decoded_.clear();
    decodedHead_ = 0;
    for (int attempt = 0; attempt < kMaxEmptyDecodes && !inputEnded_; ++attempt) {
        if (!decoder_->decode(decoded_)) inputEnded_ = true;
        // An odd value at the end would be half a frame: drop it.
        decoded_.resize(decoded_.size() - decoded_.size() % kChannels);
        if (!decoded_.empty()) return true;
    }
    inputEnded_ = true;
    return false;
}

bool StereoSource::produce(std::size_t frames) {
    if (finished_) return false;
    if (!resampler_) {
        if (!refill()) {
            finished_ = true;
            return false;
        }
        const std::size_t n = std::min(frames, unreadInputFrames()) * kChannels;
        const double* from = decoded_.data() + decodedHead_;
        output_.assign(from, from + n);
        decodedHead_ += n;
        return true;
    }
    output_.resize(frames * kChannels);
    for (;;) {
        std::size_t used = 0, made = 0;
        if (refill()) {
            const std::size_t offered = std::min(unreadInputFrames(), kMaxInputChunk);
            soxr_process(resampler_, decoded_.data() + decodedHead_, offered, &used, output_.data(),
                         frames, &made);
            decodedHead_ += used * kChannels;
        } else {
            // The input has ended: drain what soxr still holds, a piece at a time.
            soxr_process(resampler_, nullptr, 0, nullptr, output_.data(), frames, &made);
            if (made == 0) {
                output_.clear();
                finished_ = true;
                return false;
            }
        }
        if (made > 0) {
            output_.resize(made * kChannels);
            return true;
        }
        if (used == 0) {
            // soxr takes nothing and gives nothing: it cannot go on with this stream.
            output_.clear();
            finished_ = true;
            return false;
        }
    }
}

}  // namespace decoders
