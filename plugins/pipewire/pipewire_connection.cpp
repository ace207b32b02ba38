/*
 * Talks to a PipeWire server over a connection that runs its own thread loop. The process shares
 * one connection: SharedConnection hands out the cached one or builds a new one, and OnCoreError
 * marks it gone when the server closes the pipe. Query lists the audio sinks and reads the graph's
 * clock rate. It registers listeners on the loop and waits for two sync round trips while holding
 * the loop lock. The loop's callbacks write into a query record on Query's stack.
 */
#include "pipewire_connection.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pipewire_output {
namespace {

// A question to the server is answered within this; a server that hangs must not hang the
// settings page or the Play command with it.
constexpr int kAnswerSeconds = 3;

// Every connection in the process relies on this single pw_init.
void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

struct SinkQuery {
    pw_thread_loop* loop = nullptr;
    pw_registry* registry = nullptr;
    // The sequence of the latest pw_core_sync. OnDone ignores done events for older syncs.
    int syncSeq = -1;
    bool done = false;
    ServerInfo info;
    // The server's "settings" metadata, bound while the query runs: it tells the graph's rate.
    pw_metadata* settings = nullptr;
    spa_hook settingsHook{};
};

int OnProperty(void* data, uint32_t subject, const char* key, const char* /*type*/,
               const char* value) {
    // Only the core subject's clock.rate is taken. A non-numeric value parses as 0.
    if (subject == PW_ID_CORE && key && value && std::strcmp(key, "clock.rate") == 0) {
        static_cast<SinkQuery*>(data)->info.rate = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    }
    return 0;
}

void BindSettings(SinkQuery& query, uint32_t id) {
    // Static, because the hook keeps a pointer to these events for as long as it is registered.
    static const pw_metadata_events events = [] {
        pw_metadata_events e{};
        e.version = PW_VERSION_METADATA_EVENTS;
        e.property = &OnProperty;
        return e;
    }();
    query.settings = static_cast<pw_metadata*>(
        pw_registry_bind(query.registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    // If the bind fails, settings stays null, so a later "settings" metadata global can still be
    // bound.
    if (query.settings) pw_metadata_add_listener(query.settings, &query.settingsHook, &events, &query);
}

void OnGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type,
              uint32_t /*version*/, const spa_dict* props) {
    auto* query = static_cast<SinkQuery*>(data);
    if (!props) return;
    // Only the first metadata object named "settings" is bound. Other metadata objects are
    // ignored.
    if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && !query->settings) {
        const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
        if (name && std::strcmp(name, "settings") == 0) BindSettings(*query, id);
        return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
    const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
    // Keeps only named Audio/Sink nodes. A missing description becomes an empty string.
    if (!mediaClass || !name || std::strcmp(mediaClass, "Audio/Sink") != 0) return;
    const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
    query->info.sinks.push_back({name, description ? description : ""});
}

void OnDone(void* data, uint32_t id, int seq) {
    auto* query = static_cast<SinkQuery*>(data);
    // A done event for the pending sync means the server has sent everything it queued before that
    // sync.
    if (id != PW_ID_CORE || seq != query->syncSeq) return;
    query->done = true;
    pw_thread_loop_signal(query->loop, false);
}

void OnError(void* data, uint32_t id, int /*seq*/, int /*res*/, const char* /*message*/) {
    auto* query = static_cast<SinkQuery*>(data);
    if (id != PW_ID_CORE) return;
    // Ends the wait without recording the error, so Query returns a partial list.
    query->done = true;  // the server went away: the list is what came so far
    pw_thread_loop_signal(query->loop, false);
}

}  // namespace

PipeWireConnection::~PipeWireConnection() {
    Disconnect();
}

void PipeWireConnection::OnCoreError(void* self, uint32_t id, int /*seq*/, int res,
                                     const char* /*message*/) {
    // Only a broken pipe on the core marks the connection gone. Other errors leave it in use.
    if (id == PW_ID_CORE && res == -EPIPE) {
        static_cast<PipeWireConnection*>(self)->gone_.store(true, std::memory_order_release);
    }
}

bool PipeWireConnection::Connect() {
    // Calling this again while connected does nothing.
    if (core_) return true;
    InitLibraryOnce();
    loop_ = pw_thread_loop_new("quorvel-pipewire", nullptr);
    if (!loop_) return false;
    if (pw_thread_loop_start(loop_) < 0) {
        Disconnect();
        return false;
    }
    // The loop thread is already running, so the context and core are created under its lock.
    pw_thread_loop_lock(loop_);
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_),
                              pw_properties_new(PW_KEY_APP_NAME, "Quorvel", PW_KEY_APP_ICON_NAME,
                                                "quorvel", nullptr),
                              0);
    if (context_) core_ = pw_context_connect(context_, nullptr, 0);
    if (core_) {
        static const pw_core_events events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &OnCoreError;
            return e;
        }();
        pw_core_add_listener(core_, &coreHook_, &events, this);
    }
    pw_thread_loop_unlock(loop_);
    // Any failure tears down whatever was built, leaving the object ready for another Connect.
    if (!core_) {
        Disconnect();
        return false;
    }
    return true;
}

// A connection that was never started, or was already torn down, returns here. That lets the
// destructor follow a failed Connect safely.
void PipeWireConnection::Disconnect() {
    if (!loop_) return;
    // The loop's thread is stopped before the objects it serves are destroyed, so no event
    // arrives for a half-destroyed object.
    pw_thread_loop_stop(loop_);
    if (core_) {
        spa_hook_remove(&coreHook_);
        pw_core_disconnect(core_);
    }
    core_ = nullptr;
    if (context_) pw_context_destroy(context_);
    context_ = nullptr;
    pw_thread_loop_destroy(loop_);
    loop_ = nullptr;
}

namespace {

std::mutex sharedMutex;
std::shared_ptr<PipeWireConnection> shared;  // guarded by sharedMutex

}  // namespace

std::shared_ptr<PipeWireConnection> SharedConnection() {
    std::lock_guard lock(sharedMutex);
    // A live connection is reused. One that is gone or unconnected is replaced.
    if (shared && shared->connected() && !shared->gone()) return shared;
    // The old connection, if any, ends with its last holder.
    shared.reset();
    auto fresh = std::make_shared<PipeWireConnection>();
    // On failure shared stays empty, so the next call tries to connect again.
    if (!fresh->Connect()) return nullptr;
    shared = fresh;
    return shared;
}

void ReleaseSharedConnectionIfGone() {
    std::shared_ptr<PipeWireConnection> ending;
    {
        std::lock_guard lock(sharedMutex);
        // A use count of 1 means only this cache holds the gone connection, so no caller loses it.
        if (shared && shared->gone() && shared.use_count() == 1) ending = std::move(shared);
    }
    // Ended here, outside the lock: stopping its loop waits for the loop's thread.
}

ServerInfo PipeWireConnection::Query() {
    // An unconnected object answers with an empty ServerInfo.
    if (!core_) return {};
    SinkQuery query;
    query.loop = loop_;
    pw_core_events coreEvents{};
    coreEvents.version = PW_VERSION_CORE_EVENTS;
    coreEvents.done = &OnDone;
    coreEvents.error = &OnError;
    pw_registry_events registryEvents{};
    registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents.global = &OnGlobal;
    spa_hook coreHook{}, registryHook{};

    // pw_thread_loop_timed_wait releases this lock while it waits, which lets the loop thread run
    // the callbacks.
    pw_thread_loop_lock(loop_);
    pw_registry* registry = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    if (registry) {
        query.registry = registry;
        pw_core_add_listener(core_, &coreHook, &coreEvents, &query);
        pw_registry_add_listener(registry, &registryHook, &registryEvents, &query);
        // The first round trip brings the objects; the second the settings bound meanwhile.
        for (int round = 0; round < 2; ++round) {
            query.done = false;
            // Each round waits up to kAnswerSeconds. A timeout breaks only that round's wait, so a
            // hung server costs about six seconds in all.
            query.syncSeq = pw_core_sync(core_, PW_ID_CORE, 0);
            while (!query.done) {
                if (pw_thread_loop_timed_wait(loop_, kAnswerSeconds) != 0) break;
            }
        }
        // The hooks and proxies point at query and the stack hooks, so they are removed before the
        // lock is dropped and the function returns.
        if (query.settings) {
            spa_hook_remove(&query.settingsHook);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(query.settings));
        }
        spa_hook_remove(&registryHook);
        spa_hook_remove(&coreHook);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
    pw_thread_loop_unlock(loop_);
    return query.info;
}

}  // namespace pipewire_output
