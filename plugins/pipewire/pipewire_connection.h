// A connection to the PipeWire server on a thread loop of its own: the loop's thread runs
// every event (core, registry, stream state) while holding the loop's lock. The stream's
// audio callback runs on PipeWire's separate real-time thread instead.
#pragma once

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

    // Takes the loop's lock itself. What the server tells now.
    ServerInfo Query();

    pw_thread_loop* loop() const { return loop_; }
    pw_core* core() const { return core_; }

  private:
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
};

}  // namespace pipewire_output
