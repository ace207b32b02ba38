/*
 * Connects to a PulseAudio server on a threaded main loop and answers sink queries. Connect()
 * creates the loop and context, starts the loop and waits under its lock until the context is
 * ready or has failed; a failure frees everything and leaves `loop_` null. Each query takes the
 * lock, starts an operation whose callback collects sinks into a SinkQuery and signals the loop,
 * and Await() sleeps on the loop until the operation ends. Disconnect() releases the context, then
 * stops and frees the loop.
 */
#include "pulse_connection.h"

#include <pulse/pulseaudio.h>

namespace pulse_output {
namespace {

// Only wakes the waiter in Connect(), which reads the state itself.
void SignalLoop(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

struct SinkQuery {
    pa_threaded_mainloop* loop;
    std::vector<SinkInfo> sinks;
};

// Called once per sink with `eol` 0 and once more when the list ends or fails; every call signals
// so Await() re-checks its operation. A missing name or description becomes "".
void CollectSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* query = static_cast<SinkQuery*>(data);
    if (eol == 0 && info) {
        query->sinks.push_back({info->name ? info->name : "",
                                info->description ? info->description : "",
                                info->sample_spec.rate});
    }
    pa_threaded_mainloop_signal(query->loop, 0);
}

}  // namespace

PulseConnection::~PulseConnection() {
    Disconnect();
}

bool PulseConnection::Connect() {
    if (context_) return true;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    // The lock is taken before the loop starts, so no state change can signal before Connect()
    // waits; each wait releases the lock while it sleeps.
    pa_threaded_mainloop_lock(loop_);
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Quorvel");
    bool ready = false;
    if (context) {
        pa_context_set_state_callback(context, &SignalLoop, loop_);
        // With no server given the default one is tried, and NOAUTOSPAWN keeps a missing server
        // from being started.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
            pa_threaded_mainloop_start(loop_) >= 0) {
            for (;;) {
                const pa_context_state_t state = pa_context_get_state(context);
                if (state == PA_CONTEXT_READY) {
                    ready = true;
                    break;
                }
                // A failed or terminated context ends the wait without success.
                if (!PA_CONTEXT_IS_GOOD(state)) break;
                pa_threaded_mainloop_wait(loop_);
            }
        }
    }
    if (ready) {
        context_ = context;
        pa_threaded_mainloop_unlock(loop_);
        return true;
    }
    if (context) {
        // The callback is cleared first so teardown sends no signal to a loop about to be freed;
        // the lock is released before stopping, because stopping waits for the loop's thread.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    return false;
}

void PulseConnection::Disconnect() {
    // Nothing to do when never connected or already disconnected, so calling it twice is harmless.
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

void PulseConnection::Await(pa_operation* operation) {
    // A null operation, one that could not start, is not waited for.
    if (!operation) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(loop_);
    }
    pa_operation_unref(operation);
}

bool PulseConnection::FindSink(const std::string& name, SinkInfo& out) {
    if (!context_) return false;
    SinkQuery query{loop_, {}};
    pa_threaded_mainloop_lock(loop_);
    // An empty name asks for "@DEFAULT_SINK@", the server's default sink.
    Await(pa_context_get_sink_info_by_name(context_, name.empty() ? "@DEFAULT_SINK@" : name.c_str(),
                                           &CollectSink, &query));
    pa_threaded_mainloop_unlock(loop_);
    // No matching sink leaves `out` untouched.
    if (query.sinks.empty()) return false;
    out = query.sinks.front();
    return true;
}

std::vector<SinkInfo> PulseConnection::ListSinks() {
    if (!context_) return {};
    SinkQuery query{loop_, {}};
    pa_threaded_mainloop_lock(loop_);
    // The sinks are collected in the order the server reports them.
    Await(pa_context_get_sink_info_list(context_, &CollectSink, &query));
    pa_threaded_mainloop_unlock(loop_);
    return query.sinks;
}

}  // namespace pulse_output
