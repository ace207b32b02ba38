/*
 * Implements the ALSA output: open() negotiates access, sample format, channels, rate and buffer
 * and period sizes with the configured device, then sizes the period buffers and creates the
 * eventfd used for wake-ups. start() launches Run on a thread of its own, which per period calls
 * the render callback, converts into converted_ and writes it to the device. setPaused,
 * discardBuffered and stop only set atomics and ring the eventfd; the device calls they need are
 * made by Run, or by stop() after the join. open() must precede start(), and close() stops the
 * thread before closing the device and the eventfd.
 */
#include "alsa_output.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "host_link.h"

namespace alsa_output {
namespace {

using output_common::SampleFormat;
using Clock = std::chrono::steady_clock;

// Lets the parameter blocks be freed on every early return from Negotiate.
struct HwParamsDeleter {
    void operator()(snd_pcm_hw_params_t* p) const { snd_pcm_hw_params_free(p); }
};
struct SwParamsDeleter {
    void operator()(snd_pcm_sw_params_t* p) const { snd_pcm_sw_params_free(p); }
};

// The stored milliseconds, or `def` when the text is no number within [min, max].
int ReadMilliseconds(const char* key, int def, int min, int max) {
    const std::string text = output_common::ReadSetting(kSection, key, "");
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An absent key reads as "", which from_chars rejects; "250ms" stops parsing at "m", so
    // trailing text also gives `def`.
    if (error != std::errc() || end != text.data() + text.size()) return def;
    // For example "3000" for the buffer is outside [40, 2000] and gives 400.
    return value >= min && value <= max ? value : def;
}

bool ChooseFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, StreamFormat& out) {
    // Tried in this order and the first format the device accepts is kept; test_format only
    // probes, so a rejected candidate leaves `hw` unchanged.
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
    // With resampling off, test_rate accepts only rates the hardware plays natively; if this call
    // fails, `rate` stays 0 and the resampled 48000 Hz path is taken.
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
    // The device may still adjust the rate; what it settles on is what out.rate records and Run
    // paces by.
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
    // A mono device gets deviceChannels 1 while the callback is still asked for 2; ConvertFrames
    // turns callbackChannels into deviceChannels.
    out.callbackChannels = std::max(2, out.deviceChannels);
    if (!ChooseRate(pcm, hw.get(), out)) return false;

    // A long buffer filled a period at a time lets the thread sleep between periods; at
    // least two periods, so one can be written while the other plays.
    const int bufferMs = ReadMilliseconds(kBufferKey, kDefaultBufferMs, kMinBufferMs, kMaxBufferMs);
    // For example buffer_ms 150 with period_ms 100 gives a 75 ms period.
    const int periodMs = std::min(ReadMilliseconds(kPeriodKey, kDefaultPeriodMs, kMinPeriodMs,
                                                   kMaxPeriodMs),
                                  bufferMs / 2);
    // ALSA takes these times in microseconds: 400 ms becomes 400000.
    unsigned buffer = static_cast<unsigned>(bufferMs) * 1000;
    unsigned period = static_cast<unsigned>(periodMs) * 1000;
    // Their results are not checked: snd_pcm_hw_params settles the sizes, and the real ones are
    // read back below in frames.
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw.get(), &buffer, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &period, nullptr);
    if (snd_pcm_hw_params(pcm, hw.get()) < 0) return false;
    out.canPause = snd_pcm_hw_params_can_pause(hw.get()) == 1;

    snd_pcm_uframes_t periodFrames = 0, bufferFrames = 0;
    snd_pcm_hw_params_get_period_size(hw.get(), &periodFrames, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw.get(), &bufferFrames);
    // Run and WritePeriod work in whole periods, so a zero size cannot be used.
    if (periodFrames == 0 || bufferFrames == 0) return false;
    out.periodFrames = static_cast<long>(periodFrames);
    out.bufferFrames = static_cast<long>(bufferFrames);

    snd_pcm_sw_params_t* rawSw = nullptr;
    if (snd_pcm_sw_params_malloc(&rawSw) < 0) return false;
    std::unique_ptr<snd_pcm_sw_params_t, SwParamsDeleter> sw(rawSw);
    if (snd_pcm_sw_params_current(pcm, sw.get()) < 0) return false;
    // Playback starts once the buffer is full, so that the first periods do not underrun.
    snd_pcm_sw_params_set_start_threshold(pcm, sw.get(), bufferFrames);
    // poll then reports the device writable only once a whole period fits, so WritePeriod wakes
    // about once per period.
    snd_pcm_sw_params_set_avail_min(pcm, sw.get(), periodFrames);
    return snd_pcm_sw_params(pcm, sw.get()) == 0;
}

}  // namespace

AlsaOutput::~AlsaOutput() {
    close();
}

bool AlsaOutput::open() {
    // A second open while open keeps the current device and format.
    if (pcm_) return true;
    const std::string device = output_common::ReadSetting(kSection, kDeviceKey, kDefaultDevice);
    snd_pcm_t* pcm = nullptr;
    // Nonblocking mode makes snd_pcm_writei answer -EAGAIN instead of blocking, so the thread can
    // wait in one poll on the device and the eventfd together.
    if (snd_pcm_open(&pcm, device.empty() ? kDefaultDevice : device.c_str(),
                     SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    StreamFormat format;
    const int descriptors = snd_pcm_poll_descriptors_count(pcm);
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Whatever was opened is released, so the object stays closed and open can be tried again.
    if (descriptors <= 0 || wakeFd < 0 || !Negotiate(pcm, format)) {
        if (wakeFd >= 0) ::close(wakeFd);
        snd_pcm_close(pcm);
        return false;
    }
    // The device's descriptors come first and the eventfd is the last slot; AwaitDevice relies on
    // that order.
    pollFds_.assign(static_cast<size_t>(descriptors) + 1, pollfd{});
    snd_pcm_poll_descriptors(pcm, pollFds_.data(), static_cast<unsigned>(descriptors));
    pollFds_.back() = pollfd{wakeFd, POLLIN, 0};
    pcm_ = pcm;
    wakeFd_ = wakeFd;
    format_ = format;
    // One period of doubles: 4800 frames by 2 channels is 9600 values.
    render_.assign(static_cast<size_t>(format.periodFrames * format.callbackChannels), 0.0);
    converted_.assign(static_cast<size_t>(format.periodFrames * format.deviceChannels) *
                          output_common::BytesPerSample(format.format),
                      0);
    // Atomic because sampleRate may be read from another thread.
    rate_.store(format.rate, std::memory_order_release);
    return true;
}

void AlsaOutput::close() {
    // The thread uses pcm_ and wakeFd_, so it must end before either is closed.
    stop();
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
}

void AlsaOutput::start(quorvel::RenderCallback callback, void* context) {
    if (!pcm_ || !callback || thread_.joinable()) return;
    // Drop and prepare leave the device in the prepared state whatever the last run left it in, so
    // the first writes fill the buffer until the start threshold starts playback.
    snd_pcm_drop(pcm_);
    if (snd_pcm_prepare(pcm_) < 0) return;
    // Flags from an earlier run must not carry over; running_ is set before the thread exists and
    // is cleared only by stop() or a failed thread start.
    quit_.store(false, std::memory_order_release);
    paused_.store(false, std::memory_order_release);
    discard_.store(false, std::memory_order_release);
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
    // Wake is needed because the thread may sleep in poll with no time limit while paused.
    quit_.store(true, std::memory_order_release);
    Wake();
    thread_.join();
    // After the join only this thread touches the device.
    snd_pcm_drop(pcm_);
    running_.store(false, std::memory_order_release);
}

void AlsaOutput::setPaused(bool paused) {
    paused_.store(paused, std::memory_order_release);
    Wake();
}

void AlsaOutput::discardBuffered() {
    discard_.store(true, std::memory_order_release);
    Wake();
}

void AlsaOutput::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    // A full counter already means "awake": nothing is lost when the write fails.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void AlsaOutput::AwaitWake(int timeoutMs) {
    pollfd fd{wakeFd_, POLLIN, 0};
    // Reading resets the eventfd counter to zero, so several Wake calls are consumed as one and
    // the next poll sleeps again.
    if (::poll(&fd, 1, timeoutMs) > 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
}

AlsaOutput::Write AlsaOutput::AwaitDevice(int timeoutMs) {
    const auto deviceFds = static_cast<unsigned>(pollFds_.size() - 1);
    for (pollfd& fd : pollFds_) fd.revents = 0;
    // On a timeout or a poll error WritePeriod simply checks quit_ and tries the write again.
    if (::poll(pollFds_.data(), pollFds_.size(), timeoutMs) <= 0) return Write::kDone;
    if (pollFds_.back().revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    unsigned short events = 0;
    // revents turns the raw events of the device's descriptors into POLLOUT or POLLERR and
    // similar.
    if (snd_pcm_poll_descriptors_revents(pcm_, pollFds_.data(), deviceFds, &events) < 0 ||
        (events & (POLLERR | POLLNVAL | POLLHUP))) {
        // An underrun also raises POLLERR, and the next write recovers from it; a device
        // that was unplugged says so in its state.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_DISCONNECTED) {
            ReportLost(-ENODEV);
            return Write::kLost;
        }
        if (events & (POLLNVAL | POLLHUP)) {
            ReportLost(-EBADFD);
            return Write::kLost;
        }
    }
    return Write::kDone;
}

AlsaOutput::Write AlsaOutput::WritePeriod(const unsigned char* data) {
    const size_t frameBytes =
        static_cast<size_t>(format_.deviceChannels) * output_common::BytesPerSample(format_.format);
    // Twice the buffer's duration plus 1 ms: 19200 frames at 48000 Hz gives 801 ms.
    const int waitMs = static_cast<int>(2 * format_.bufferFrames * 1000 / format_.rate) + 1;
    snd_pcm_uframes_t done = 0;
    const auto total = static_cast<snd_pcm_uframes_t>(format_.periodFrames);
    while (done < total) {
        if (quit_.load(std::memory_order_acquire)) return Write::kQuit;
        // A partial write advances `done`, and the next call resumes at that frame's byte offset.
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data + done * frameBytes, total - done);
        if (n >= 0) {
            done += static_cast<snd_pcm_uframes_t>(n);
        } else if (n == -EAGAIN) {
            if (AwaitDevice(waitMs) == Write::kLost) return Write::kLost;
        } else if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
            // An underrun or a suspend is recovered from; anything else means the device
            // is no longer there to play on.
            ReportLost(static_cast<int>(n));
            return Write::kLost;
        }
    }
    return Write::kDone;
}

void AlsaOutput::PauseDevice(bool pause) {
    if (format_.canPause && snd_pcm_pause(pcm_, pause ? 1 : 0) == 0) return;
    // Without pause support what is buffered is dropped, and resuming starts afresh.
    if (pause) snd_pcm_drop(pcm_);
    // After a drop the device is in setup state, so pausing still prepares it and it stays silent
    // until the buffer refills; resuming always prepares.
    if (!pause || snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(pcm_);
}

void AlsaOutput::ReportLost(int error) {
    // Any other code, such as -EIO, gives the general message.
    const bool gone = error == -ENODEV || error == -ENXIO || error == -EBADFD || error == -ENOTTY;
    output_common::ReportOutputLost(
        this, gone ? "the device was disconnected" : "the device stopped working");
}

void AlsaOutput::Run(quorvel::RenderCallback callback, void* context) {
    // Samples per period over all callback channels, e.g. 4800 by 2 is 9600.
    const int count = static_cast<int>(format_.periodFrames * format_.callbackChannels);
    const double periodSeconds = static_cast<double>(format_.periodFrames) / format_.rate;
    const double bufferSeconds = static_cast<double>(format_.bufferFrames) / format_.rate;
    auto begin = Clock::now();
    double written = 0.0;  // seconds of audio handed to the device since `begin`
    bool devicePaused = false;
    while (!quit_.load(std::memory_order_acquire)) {
        // The device is paused once, then the thread sleeps until a Wake and rechecks quit_ and
        // paused_.
        if (paused_.load(std::memory_order_acquire)) {
            if (!devicePaused) PauseDevice(true);
            devicePaused = true;
            AwaitWake(-1);
            continue;
        }
        // Resuming or discarding restarts the pacing clock, since the time spent paused or the
        // audio dropped no longer matches `written`.
        bool restarted = std::exchange(devicePaused, false);
        if (restarted) PauseDevice(false);
        if (discard_.exchange(false, std::memory_order_acq_rel)) {
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
            restarted = true;
        }
        if (restarted) {
            begin = Clock::now();
            written = 0.0;
        }
        callback(context, render_.data(), count, format_.callbackChannels);
        output_common::ConvertFrames(render_.data(), format_.callbackChannels,
                                     static_cast<int>(format_.periodFrames), format_.format,
                                     format_.deviceChannels, converted_.data());
        // After a loss no callback runs again: the thread ends and waits for stop().
        if (WritePeriod(converted_.data()) != Write::kDone) break;
        written += periodSeconds;
        // A device that takes data faster than real time (the "null" device) would make
        // this loop spin; keep it at most two buffers ahead of the clock.
        const double ahead = written - std::chrono::duration<double>(Clock::now() - begin).count();
        // With a 0.4 s buffer and 0.85 s ahead, the thread sleeps 450 ms, back to one buffer
        // ahead; a Wake cuts the sleep short.
        if (ahead > 2 * bufferSeconds) AwaitWake(static_cast<int>((ahead - bufferSeconds) * 1000));
    }
}

}  // namespace alsa_output
