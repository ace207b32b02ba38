/*
 * Plays 32-bit float stereo through a PipeWire stream on the process's shared connection. open()
 * takes the connection, keeps the stored sink only when the server lists it, picks 44100 or 48000
 * Hz and hooks core errors; start() builds the stream's properties and format, connects, and waits
 * under the loop's lock until the server takes the stream; stop() undoes that and waits out any
 * render. The Events struct routes PipeWire's C callbacks to the output: errors and state changes
 * go to Lost(), which tells the host at most once per start(), and process calls go to Process()
 * and Render() on the real-time thread. Pause and flush are queued to the loop's thread with
 * pw_loop_invoke.
 */
#include "pipewire_output.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "host_link.h"
#include "sample_format.h"

namespace pipewire_output {
namespace {

constexpr int kChannels = 2;
// Bytes per stereo float frame, 2 × 4 = 8, used to turn a buffer's byte size into frames.
constexpr size_t kStride = sizeof(float) * kChannels;
// The quantum asked for: about 85 ms per request, so that the player and the server sleep
// between requests. A server whose largest quantum is smaller gives that instead.
constexpr unsigned kLatencyFrames = 4096;
// The largest piece rendered at once; a bigger request is filled in several.
constexpr size_t kChunkFrames = 8192;
// How long start() waits for the server to take the stream.
constexpr int kConnectSeconds = 3;
// Reasons handed to the host's lost reporter.
constexpr const char kServerGone[] = "the PipeWire server went away";
constexpr const char kStreamFailed[] = "the PipeWire stream failed";

// Null until SetLostReporter() stores one; Lost() then reports nothing.
std::atomic<quorvel::OutputLostFn> lostReporter{nullptr};

}  // namespace

void SetLostReporter(quorvel::OutputLostFn report) {
    lostReporter.store(report);
}

// The hooks' addresses are registered with PipeWire and must stay put while registered;
// `coreHooked` lets close() remove the core hook only when open() added it.
struct PipeWireOutput::Events {
    spa_hook core{};
    spa_hook stream{};
    bool coreHooked = false;

    // Only a broken pipe on the core object itself counts as the server leaving; every other error
    // is ignored here. `serverGone_` makes the next open() take a new connection.
    static void OnCoreError(void* self, uint32_t id, int /*seq*/, int res, const char* /*msg*/) {
        if (id != PW_ID_CORE || res != -EPIPE) return;
        auto* output = static_cast<PipeWireOutput*>(self);
        output->serverGone_.store(true);
        output->Lost(kServerGone);
    }
    // Every state change signals the loop so start()'s timed wait re-reads the state; a failure
    // during that wait is not reported, because Lost() returns while `running_` is still false.
    static void OnStateChanged(void* self, pw_stream_state /*old*/, pw_stream_state state,
                               const char* /*error*/) {
        auto* output = static_cast<PipeWireOutput*>(self);
        if (state == PW_STREAM_STATE_ERROR) output->Lost(kStreamFailed);
        if (state == PW_STREAM_STATE_UNCONNECTED) output->Lost(kServerGone);
        pw_thread_loop_signal(output->connection_->loop(), false);
    }
    static void OnProcess(void* self) { static_cast<PipeWireOutput*>(self)->Process(); }

    // Pause and flush run on the loop's thread: both may wait for the real-time thread to
    // finish a render, and the host's threads must not.
    static int DoSetActive(spa_loop*, bool, uint32_t, const void* data, size_t, void* self) {
        // Runs on the loop's thread, where stop() may already have destroyed the stream since the
        // invoke was queued, so `stream_` is checked here.
        auto* output = static_cast<PipeWireOutput*>(self);
        if (output->stream_) pw_stream_set_active(output->stream_, *static_cast<const bool*>(data));
        return 0;
    }
    static int DoFlush(spa_loop*, bool, uint32_t, const void*, size_t, void* self) {
        auto* output = static_cast<PipeWireOutput*>(self);
        // Flushes with drain set to false, so queued audio is dropped rather than played out.
        if (output->stream_) pw_stream_flush(output->stream_, false);
        return 0;
    }

    // Built once on first use and kept for the process: each registered hook points at this table,
    // so it must outlive every listener.
    static const pw_core_events& CoreEvents() {
        static const pw_core_events events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &OnCoreError;
            return e;
        }();
        return events;
    }
    static const pw_stream_events& StreamEvents() {
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &OnStateChanged;
            e.process = &OnProcess;
            return e;
        }();
        return events;
    }
};

// `events_` exists from construction on, so close() and the destructor can always read
// `coreHooked`.
PipeWireOutput::PipeWireOutput() : events_(std::make_unique<Events>()) {}

PipeWireOutput::~PipeWireOutput() {
    close();
}

// The connection is kept while neither it nor this output has seen the server leave; otherwise
// close() drops the old one and the shared connection, possibly a new one, is taken.
bool PipeWireOutput::open() {
    if (connection_ && !connection_->gone() && !serverGone_.load()) return true;
    // Opened again after the server went away: the old connection is dead, a new one may
    // find the server back.
    close();
    serverGone_.store(false);
    connection_ = SharedConnection();
    if (!connection_) return false;
    // The stored node name is kept only when Query() lists a sink of that name; otherwise
    // `target_` stays empty and the stream goes to the server's default sink.
    const std::string stored = output_common::ReadSetting(kSection, kNodeKey, "");
    target_.clear();
    const ServerInfo server = connection_->Query();
    for (const SinkInfo& sink : server.sinks) {
        if (sink.name == stored) target_ = stored;
    }
    // The graph's own rate when it runs at 44.1 kHz spares resampling the CD rate twice.
    rate_.store(server.rate == 44100 ? 44100.0 : 48000.0, std::memory_order_release);
    // One chunk of doubles, 8192 frames × 2 channels = 16384 values, allocated here so Render()
    // never allocates.
    render_.assign(kChunkFrames * kChannels, 0.0);
    // The loop's thread dispatches core events, so the listener is added under its lock.
    pw_thread_loop_lock(connection_->loop());
    pw_core_add_listener(connection_->core(), &events_->core, &Events::CoreEvents(), this);
    events_->coreHooked = true;
    pw_thread_loop_unlock(connection_->loop());
    return true;
}

// stop() comes first so no stream or render is left when the core hook goes and the connection is
// released.
void PipeWireOutput::close() {
    stop();
    if (events_->coreHooked) {
        pw_thread_loop_lock(connection_->loop());
        spa_hook_remove(&events_->core);
        events_->coreHooked = false;
        pw_thread_loop_unlock(connection_->loop());
    }
    connection_.reset();
    // Dropping this output's reference first lets the connection end here when the server is gone
    // and nobody else holds it.
    ReleaseSharedConnectionIfGone();
}

void PipeWireOutput::start(quorvel::RenderCallback callback, void* context) {
    // Does nothing unless open() succeeded, a callback is given and no stream exists yet.
    if (!connection_ || !callback || stream_) return;
    pw_thread_loop* loop = connection_->loop();
    const auto rate = static_cast<uint32_t>(rate_.load());
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, "Quorvel", PW_KEY_APP_ICON_NAME, "quorvel", nullptr);
    if (!props) return;
    // The latency is asked as frames over the rate, e.g. "4096/48000", about 85 ms.
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", kLatencyFrames, rate);
    if (!target_.empty()) pw_properties_set(props, PW_KEY_TARGET_OBJECT, target_.c_str());
    // The callback is set before the stream connects, since process calls may begin as soon as it
    // does; `lostReported_` is cleared so a loss in this run is reported once.
    callback_ = callback;
    context_ = context;
    lostReported_.store(false);
    rendering_.store(true);

    // The format pod is built in this stack space, which stays valid until start() returns, past
    // pw_stream_connect().
    uint8_t podSpace[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podSpace, sizeof(podSpace));
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = rate;
    format.channels = kChannels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    // One offered format: float stereo, front left and front right, at the chosen rate.
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};

    pw_thread_loop_lock(loop);
    stream_ = pw_stream_new(connection_->core(), "Quorvel", props);  // takes `props`
    bool ready = false;
    if (stream_) {
        // The listener is added before connecting so state changes during the connect reach
        // OnStateChanged() and wake the wait below.
        pw_stream_add_listener(stream_, &events_->stream, &Events::StreamEvents(), this);
        const auto flags = static_cast<pw_stream_flags>(
            PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) >= 0) {
            // Paused or streaming means ready; any state other than connecting ends the wait as a
            // failure, and so does a timed wait that returns nonzero after kConnectSeconds (3 s)
            // with no signal.
            for (;;) {
                const pw_stream_state state = pw_stream_get_state(stream_, nullptr);
                if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
                    ready = true;
                    break;
                }
                if (state != PW_STREAM_STATE_CONNECTING) break;
                if (pw_thread_loop_timed_wait(loop, kConnectSeconds) != 0) break;
            }
        }
    }
    // `running_` is set before the lock is released; until then Lost() ignores losses.
    running_.store(ready, std::memory_order_release);
    pw_thread_loop_unlock(loop);
    // On failure stop() destroys any stream and clears the callback, even when pw_stream_new()
    // gave null.
    if (!ready) stop();
}

void PipeWireOutput::stop() {
    // Cleared first, so a render in progress stops after its current chunk and later process calls
    // render nothing.
    rendering_.store(false);
    if (stream_) {
        pw_thread_loop* loop = connection_->loop();
        pw_thread_loop_lock(loop);
        // The hook is removed before disconnecting, so tearing the stream down sends no state
        // changes into this output.
        spa_hook_remove(&events_->stream);
        // Removes the stream's node from the real-time thread's graph and waits for that
        // thread: no process call runs afterwards.
        pw_stream_disconnect(stream_);
        pw_stream_destroy(stream_);
        stream_ = nullptr;
        pw_thread_loop_unlock(loop);
    }
    // A render that began before `rendering_` was cleared is waited out all the same.
    while (inside_.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Cleared only after `inside_` reached 0, when no render can still read them.
    callback_ = nullptr;
    context_ = nullptr;
    running_.store(false, std::memory_order_release);
}

void PipeWireOutput::setPaused(bool paused) {
    if (!stream_) return;
    const bool active = !paused;
    // Queued without blocking, so this returns before the stream's state changes.
    pw_loop_invoke(pw_thread_loop_get_loop(connection_->loop()), &Events::DoSetActive, 0, &active,
                   sizeof(active), false, this);
}

void PipeWireOutput::discardBuffered() {
    if (!stream_) return;
    // Queued without blocking, like setPaused().
    pw_loop_invoke(pw_thread_loop_get_loop(connection_->loop()), &Events::DoFlush, 0, nullptr, 0,
                   false, this);
}

void PipeWireOutput::Process() {
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
    // No free buffer: this cycle is skipped.
    if (!buffer) return;
    spa_data& data = buffer->buffer->datas[0];
    // A buffer without mapped memory is queued back untouched.
    if (data.data) {
        size_t frames = data.maxsize / kStride;
        // Frames come from the buffer's capacity, capped by the request when the server gives one:
        // maxsize 65536 gives 8192 frames, and a request of 4096 cuts that to 4096, so size
        // becomes 4096 × 8 = 32768 bytes.
        if (buffer->requested > 0) frames = std::min<size_t>(frames, buffer->requested);
        Render(static_cast<float*>(data.data), frames);
        data.chunk->offset = 0;
        data.chunk->stride = kStride;
        data.chunk->size = static_cast<uint32_t>(frames * kStride);
    }
    pw_stream_queue_buffer(stream_, buffer);
}

void PipeWireOutput::Render(float* out, size_t frames) {
    // Counted so stop() can wait until no render is running.
    inside_.fetch_add(1);
    // Rendered in pieces of at most 8192 frames, each converted from doubles straight into the
    // output: 10000 frames take 8192 then 1808.
    while (frames > 0 && rendering_.load()) {
        const size_t n = std::min(frames, kChunkFrames);
        callback_(context_, render_.data(), static_cast<int>(n * kChannels), kChannels);
        output_common::ConvertFrames(render_.data(), kChannels, static_cast<int>(n),
                                     output_common::SampleFormat::kFloat32, kChannels, out);
        out += n * kChannels;
        frames -= n;
    }
    // Frames left when `rendering_` was cleared are silenced; after a full render `frames` is 0
    // and nothing is filled.
    std::fill(out, out + frames * kChannels, 0.0f);
    inside_.fetch_sub(1);
}

void PipeWireOutput::Lost(const char* reason) {
    // Losses are ignored until start() set `running_`, and the exchange lets only one caller
    // through while it silences later renders.
    if (!running_.load() || !rendering_.exchange(false)) return;
    if (lostReported_.exchange(true)) return;
    // The host learns of the loss only when a reporter was given.
    if (quorvel::OutputLostFn report = lostReporter.load()) report(this, reason);
}

}  // namespace pipewire_output
