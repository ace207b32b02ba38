#include "alsa_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "host_link.h"

namespace alsa_output {
namespace {

using output_common::SampleFormat;
using Clock = std::chrono::steady_clock;

constexpr unsigned kPeriodMicroseconds = 15000;
constexpr unsigned kPeriodsPerBuffer = 4;

struct HwParamsDeleter {
    void operator()(snd_pcm_hw_params_t* p) const { snd_pcm_hw_params_free(p); }
};
struct SwParamsDeleter {
    void operator()(snd_pcm_sw_params_t* p) const { snd_pcm_sw_params_free(p); }
};

bool ChooseFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, StreamFormat& out) {
    const std::pair<snd_pcm_format_t, SampleFormat> candidates[] = {
        {SND_PCM_FORMAT_FLOAT, SampleFormat::kFloat32},
        {SND_PCM_FORMAT_S32, SampleFormat::kInt32},
        {SND_PCM_FORMAT_S16, SampleFormat::kInt16},
    };
    for (const auto& [alsaFormat, format] : candidates) {
        if (snd_pcm_hw_params_test_format(pcm, hw, alsaFormat) == 0 &&
            snd_pcm_hw_params_set_format(pcm, hw, alsaFormat) == 0) {
            out.format = format;
            return true;
        }
    }
    return false;
}

// The device's own rate when it plays 48000 or 44100 Hz without resampling, else 48000 Hz
// through ALSA's resampler.
bool ChooseRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, StreamFormat& out) {
    unsigned rate = 0;
    if (snd_pcm_hw_params_set_rate_resample(pcm, hw, 0) == 0) {
        for (unsigned candidate : {48000u, 44100u}) {
            if (snd_pcm_hw_params_test_rate(pcm, hw, candidate, 0) == 0) {
                rate = candidate;
                break;
            }
        }
    }
    if (rate == 0) {
        snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
        rate = 48000;
    }
    if (snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 || rate == 0) return false;
    out.rate = rate;
    return true;
}

bool Negotiate(snd_pcm_t* pcm, StreamFormat& out) {
    snd_pcm_hw_params_t* raw = nullptr;
    if (snd_pcm_hw_params_malloc(&raw) < 0) return false;
    std::unique_ptr<snd_pcm_hw_params_t, HwParamsDeleter> hw(raw);
    if (snd_pcm_hw_params_any(pcm, hw.get()) < 0) return false;
    if (snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
        return false;
    }
    if (!ChooseFormat(pcm, hw.get(), out)) return false;
    unsigned channels = 2;
    if (snd_pcm_hw_params_set_channels_near(pcm, hw.get(), &channels) < 0 || channels == 0) {
        return false;
    }
    out.deviceChannels = static_cast<int>(channels);
    out.callbackChannels = std::max(2, out.deviceChannels);
    if (!ChooseRate(pcm, hw.get(), out)) return false;

    unsigned period = kPeriodMicroseconds;
    unsigned periods = kPeriodsPerBuffer;
    snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &period, nullptr);
    snd_pcm_hw_params_set_periods_near(pcm, hw.get(), &periods, nullptr);
    if (snd_pcm_hw_params(pcm, hw.get()) < 0) return false;

    snd_pcm_uframes_t periodFrames = 0, bufferFrames = 0;
    snd_pcm_hw_params_get_period_size(hw.get(), &periodFrames, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw.get(), &bufferFrames);
    if (periodFrames == 0 || bufferFrames == 0) return false;
    out.periodFrames = static_cast<long>(periodFrames);
    out.bufferFrames = static_cast<long>(bufferFrames);

    snd_pcm_sw_params_t* rawSw = nullptr;
    if (snd_pcm_sw_params_malloc(&rawSw) < 0) return false;
    std::unique_ptr<snd_pcm_sw_params_t, SwParamsDeleter> sw(rawSw);
    if (snd_pcm_sw_params_current(pcm, sw.get()) < 0) return false;
    // Playback starts once the buffer is full, so that the first periods do not underrun.
    snd_pcm_sw_params_set_start_threshold(pcm, sw.get(), bufferFrames);
    snd_pcm_sw_params_set_avail_min(pcm, sw.get(), periodFrames);
    return snd_pcm_sw_params(pcm, sw.get()) == 0;
}

}  // namespace

AlsaOutput::~AlsaOutput() {
    close();
}

bool AlsaOutput::open() {
    if (pcm_) return true;
    const std::string device = output_common::ReadSetting(kSection, kDeviceKey, kDefaultDevice);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.empty() ? kDefaultDevice : device.c_str(),
                     SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    StreamFormat format;
    if (!Negotiate(pcm, format)) {
        snd_pcm_close(pcm);
        return false;
    }
    pcm_ = pcm;
    format_ = format;
    render_.assign(static_cast<size_t>(format.periodFrames * format.callbackChannels), 0.0);
    converted_.assign(static_cast<size_t>(format.periodFrames * format.deviceChannels) *
                          output_common::BytesPerSample(format.format),
                      0);
    rate_.store(format.rate, std::memory_order_release);
    return true;
}

void AlsaOutput::close() {
    stop();
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

void AlsaOutput::start(quorvel::RenderCallback callback, void* context) {
    if (!pcm_ || !callback || thread_.joinable()) return;
    snd_pcm_drop(pcm_);
    if (snd_pcm_prepare(pcm_) < 0) return;
    quit_.store(false, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    try {
        thread_ = std::thread(&AlsaOutput::Run, this, callback, context);
    } catch (const std::system_error&) {
        // No exception leaves the plugin: without its thread the output is not running.
        running_.store(false, std::memory_order_release);
    }
}

void AlsaOutput::stop() {
    if (!thread_.joinable()) return;
    quit_.store(true, std::memory_order_release);
    thread_.join();
    snd_pcm_drop(pcm_);
    running_.store(false, std::memory_order_release);
}

bool AlsaOutput::WritePeriod(const unsigned char* data) {
    const size_t frameBytes =
        static_cast<size_t>(format_.deviceChannels) * output_common::BytesPerSample(format_.format);
    const int waitMs = static_cast<int>(2 * format_.periodFrames * 1000 / format_.rate) + 1;
    snd_pcm_uframes_t done = 0;
    const auto total = static_cast<snd_pcm_uframes_t>(format_.periodFrames);
    while (done < total) {
        if (quit_.load(std::memory_order_acquire)) return false;
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data + done * frameBytes, total - done);
        if (n >= 0) {
            done += static_cast<snd_pcm_uframes_t>(n);
        } else if (n == -EAGAIN) {
            // Waiting in slices keeps stop() prompt even when the device stalls.
            const int waited = snd_pcm_wait(pcm_, waitMs);
            if (waited < 0) snd_pcm_recover(pcm_, waited, 1);
        } else if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
            // The device is gone or broken: drop this period and try again later rather
            // than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            snd_pcm_prepare(pcm_);
            return true;
        }
    }
    return true;
}

void AlsaOutput::Run(quorvel::RenderCallback callback, void* context) {
    const int count = static_cast<int>(format_.periodFrames * format_.callbackChannels);
    const double periodSeconds = static_cast<double>(format_.periodFrames) / format_.rate;
    const double bufferSeconds = static_cast<double>(format_.bufferFrames) / format_.rate;
    const auto begin = Clock::now();
    double written = 0.0;  // seconds of audio handed to the device
    while (!quit_.load(std::memory_order_acquire)) {
        callback(context, render_.data(), count, format_.callbackChannels);
        output_common::ConvertFrames(render_.data(), format_.callbackChannels,
                                     static_cast<int>(format_.periodFrames), format_.format,
                                     format_.deviceChannels, converted_.data());
        if (!WritePeriod(converted_.data())) break;
        written += periodSeconds;
        // A device that takes data faster than real time (the "null" device) would make
        // this loop spin; keep it at most two buffers ahead of the clock.
        const double ahead = written - std::chrono::duration<double>(Clock::now() - begin).count();
        if (ahead > 2 * bufferSeconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(ahead - bufferSeconds));
        }
    }
}

}  // namespace alsa_output
