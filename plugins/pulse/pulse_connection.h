// A connection to the PulseAudio (or PipeWire) server on a threaded main loop: the loop's
// thread runs every callback while holding the loop's lock.
#pragma once

#include <string>
#include <vector>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_operation;

namespace pulse_output {

struct SinkInfo {
    std::string name;
    std::string description;
    unsigned rate = 0;
};

class PulseConnection {
  public:
    PulseConnection() = default;
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    ~PulseConnection();

    // Starts the loop and connects; false when no server answers.
    bool Connect();
    void Disconnect();
    bool connected() const { return context_ != nullptr; }

    // The following take the loop's lock themselves.
    // The sink named `name` ("" = the server's default), or false when there is none.
    bool FindSink(const std::string& name, SinkInfo& out);
    std::vector<SinkInfo> ListSinks();

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }
    // With the lock held: waits until `operation` is done and releases it.
    void Await(pa_operation* operation);

  private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace pulse_output
