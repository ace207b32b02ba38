#include "pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include "host_link.h"
#include "sample_format.h"

namespace pulse_output {
namespace {

constexpr int kChannels = 2;
// The server keeps this much of our audio and asks for more in steps of kRequestSize: a
// large buffer lets the server and the player sleep between requests. Pause and seek do
// not wait for it (the stream is corked or flushed).
constexpr pa_usec_t kTargetLatency = 400 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRequestSize = 100 * PA_USEC_PER_MSEC;
// The largest request filled in one go; bigger ones are filled in several.
constexpr size_t kChunkFrames = 4096;

}  // namespace

PulseOutput::~PulseOutput() {
    close();
}

bool PulseOutput::open() {
    if (connection_.connected()) return true;
    sinkName_ = output_common::ReadSetting(kSection, kSinkKey, "");
    SinkInfo sink;
    if (!connection_.Connect() || !connection_.FindSink(sinkName_, sink)) {
        connection_.Disconnect();
        return false;
    }
    render_.assign(kChunkFrames * kChannels, 0.0);
    converted_.assign(kChunkFrames * kChannels, 0.0f);
    rate_.store(sink.rate == 44100 ? 44100.0 : 48000.0, std::memory_order_release);
    return true;
}

void PulseOutput::close() {
    stop();
    connection_.Disconnect();
}

void PulseOutput::start(quorvel::RenderCallback callback, void* context) {
    if (!connection_.connected() || !callback || stream_) return;
    pa_threaded_mainloop* loop = connection_.loop();
    const pa_sample_spec params{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate_.load()),
                                kChannels};
    pa_threaded_mainloop_lock(loop);
    stream_ = pa_stream_new(connection_.context(), "Quorvel playback", &params, nullptr);
    if (!stream_) {
        pa_threaded_mainloop_unlock(loop);
        return;
    }
    callback_ = callback;
    context_ = context;
    lostReported_ = false;
    pa_stream_set_state_callback(stream_, &PulseOutput::OnStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::OnWrite, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatency, &params));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRequestSize, &params));
    attr.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_NOFLAGS);
    bool ready = false;
    if (pa_stream_connect_playback(stream_, sinkName_.empty() ? nullptr : sinkName_.c_str(), &attr,
                                   flags, nullptr, nullptr) >= 0) {
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                ready = true;
                break;
            }
            if (!PA_STREAM_IS_GOOD(state)) break;
            pa_threaded_mainloop_wait(loop);
        }
    }
    running_.store(ready, std::memory_order_release);
    pa_threaded_mainloop_unlock(loop);
    if (!ready) stop();
}

void PulseOutput::stop() {
    if (!stream_) return;
    pa_threaded_mainloop* loop = connection_.loop();
    pa_threaded_mainloop_lock(loop);
    // Callbacks run with this lock held: once we hold it none runs, and after the stream
    // is disconnected none will.
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    callback_ = nullptr;
    context_ = nullptr;
    running_.store(false, std::memory_order_release);
    pa_threaded_mainloop_unlock(loop);
}

void PulseOutput::setPaused(bool paused) {
    if (!stream_) return;
    pa_threaded_mainloop* loop = connection_.loop();
    pa_threaded_mainloop_lock(loop);
    // Not waited for: the callback may be rendering right now and must not be held up.
    if (pa_operation* op = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop);
}

void PulseOutput::discardBuffered() {
    if (!stream_) return;
    pa_threaded_mainloop* loop = connection_.loop();
    pa_threaded_mainloop_lock(loop);
    if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    // A stream that fails once it played means the server (or the sink) went away; a
    // failure while connecting is start()'s to handle.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) &&
        output->running_.load(std::memory_order_acquire))
        output->ReportLost();
    pa_threaded_mainloop_signal(output->connection_.loop(), 0);
}

void PulseOutput::ReportLost() {
    // No callback runs after this: a failed stream asks for nothing more.
    callback_ = nullptr;
    if (lostReported_) return;
    lostReported_ = true;
    const bool serverGone = !PA_CONTEXT_IS_GOOD(pa_context_get_state(connection_.context()));
    output_common::ReportOutputLost(this, serverGone ? "the sound server went away"
                                                     : "the sound server ended the stream");
}

void PulseOutput::OnWrite(pa_stream*, size_t bytes, void* self) {
    static_cast<PulseOutput*>(self)->Fill(bytes);
}

void PulseOutput::Fill(size_t bytes) {
    size_t frames = bytes / (sizeof(float) * kChannels);
    while (frames > 0 && callback_) {
        const size_t n = std::min(frames, kChunkFrames);
        const int count = static_cast<int>(n * kChannels);
        callback_(context_, render_.data(), count, kChannels);
        output_common::ConvertFrames(render_.data(), kChannels, static_cast<int>(n),
                                     output_common::SampleFormat::kFloat32, kChannels,
                                     converted_.data());
        if (pa_stream_write(stream_, converted_.data(), n * kChannels * sizeof(float), nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            break;
        }
        frames -= n;
    }
}

}  // namespace pulse_output
