// A connection to the PipeWire server on a thread loop of its own: the loop's thread runs
// every event (core, registry, stream state) while holding the loop's lock. The stream's
// audio callback runs on PipeWire's separate real-time thread instead.
#pragma once

#include <spa/utils/hook.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct pw_context;
struct pw_core;
struct pw_thread_loop;

namespace pipewire_output {

struct SinkInfo {
    std::string name;         // node.name, what is stored and targeted
    std::string description;  // node.description, what the user reads
};

struct ServerInfo {
    std::vector<SinkInfo> sinks;  // the audio sinks, in the server's order
    unsigned rate = 0;            // the graph's rate in Hz, 0 when the server did not say
};

class PipeWireConnection {
  public:
    PipeWireConnection() = default;
    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;
    ~PipeWireConnection();

    // Starts the loop and connects; false when no server answers.
    bool Connect();
    void Disconnect();
    bool connected() const { return core_ != nullptr; }
    // True once the server closed the connection (it went away or restarted): a connection
    // is never used again after that, a new one is made.
    bool gone() const { return gone_.load(std::memory_order_acquire); }

    // Takes the loop's lock itself. What the server tells now.
    ServerInfo Query();

    pw_thread_loop* loop() const { return loop_; }
    pw_core* core() const { return core_; }

  private:
    static void OnCoreError(void* self, uint32_t id, int seq, int res, const char* message);

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    spa_hook coreHook_{};
    std::atomic<bool> gone_{false};
};

// The process's one connection, made on first use and shared by every output and the
// settings page: a context and its threads cost milliseconds and a few hundred kilobytes
// each, too much for every Play. It lives until the library is unloaded; once the server
// went away the next call makes a new one. Null when no server answers. Any thread but the
// connection's own loop thread.
std::shared_ptr<PipeWireConnection> SharedConnection();
// Ends the process's connection now if the server went away and nobody holds it, rather
// than at the next SharedConnection(): its thread and memory are of no more use.
void ReleaseSharedConnectionIfGone();

}  // namespace pipewire_output
