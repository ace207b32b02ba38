// The "PipeWire" output: plays through the PipeWire sink chosen on the settings page (the
// server's default when none is chosen or the chosen one is gone) as 32-bit float stereo
// at the graph's rate (44100 Hz when the server runs at that, else 48000 Hz), with the
// media role "Music". PipeWire's
// real-time thread asks for audio about every 85 ms and each request is filled from the
// render callback there: no lock but the host's own, no allocation, no waiting.
#pragma once

#include <quorvel_plugin.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "pipewire_connection.h"

struct pw_stream;

namespace pipewire_output {

inline constexpr const char kSection[] = "pipewire";
inline constexpr const char kNodeKey[] = "node";

// Given once by the entry point: the host's "OutputLost", or null when the host has none.
void SetLostReporter(quorvel::OutputLostFn report);

class PipeWireOutput final : public quorvel::AudioOutput {
  public:
    PipeWireOutput();
    ~PipeWireOutput() override;

    // UI thread. Takes the process's connection (a new one after the server went away);
    // false when no server answers.
    // A stored sink that the server does not list is left to the server's default.
    bool open() override;
    void close() override;
    void start(quorvel::RenderCallback callback, void* context) override;
    // Disconnects the stream under the loop's lock and waits out a render in progress.
    void stop() override;
    bool isRunning() override { return running_.load(std::memory_order_acquire); }
    double sampleRate() override { return rate_.load(std::memory_order_acquire); }
    // Pausing makes the stream inactive (PipeWire stops asking); a seek flushes it.
    void setPaused(bool paused) override;
    void discardBuffered() override;

    struct Events;  // PipeWire's callbacks, in the .cpp

  private:
    void Process();                         // real-time thread
    void Render(float* out, size_t frames);  // real-time thread
    void Lost(const char* reason);           // loop thread, lock held

    std::shared_ptr<PipeWireConnection> connection_;  // from SharedConnection(), while open
    std::string target_;  // node.name, "" = the default sink
    pw_stream* stream_ = nullptr;
    std::unique_ptr<Events> events_;
    // Set by start() before the stream connects and read by the real-time thread; stop()
    // clears `rendering_` and then waits until `inside_` is 0, so no render outlives it.
    quorvel::RenderCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::atomic<bool> rendering_{false};
    std::atomic<int> inside_{0};
    std::atomic<bool> lostReported_{false};
    std::atomic<bool> serverGone_{false};  // set on the loop's thread, read by open()
    std::vector<double> render_;  // allocated in open(), never in the real-time thread
    std::atomic<bool> running_{false};
    std::atomic<double> rate_{0.0};
};

}  // namespace pipewire_output
