// The "PulseAudio" output: plays through a PulseAudio (or PipeWire) sink chosen on the
// settings page (the server's default unless the user chose another). The server asks for
// audio on the connection's own loop thread; each request is filled from the render
// callback as 32-bit float stereo at the sink's rate (48000 or 44100 Hz).
#pragma once

#include <quorvel_plugin.h>

#include <atomic>
#include <string>
#include <vector>

#include "pulse_connection.h"

struct pa_stream;

namespace pulse_output {

inline constexpr const char kSection[] = "pulse";
inline constexpr const char kSinkKey[] = "sink";

class PulseOutput final : public quorvel::AudioOutput {
  public:
    PulseOutput() = default;
    ~PulseOutput() override;

    // UI thread. Connects to the server and finds the configured sink; false when there is
    // no server or no such sink.
    bool open() override;
    void close() override;
    // Connects a playback stream; the loop thread calls the render callback from now on.
    void start(quorvel::RenderCallback callback, void* context) override;
    // Disconnects the stream under the loop's lock, so no callback runs afterwards.
    void stop() override;
    bool isRunning() override { return running_.load(std::memory_order_acquire); }
    double sampleRate() override { return rate_.load(std::memory_order_acquire); }
    // The server holds a few hundred milliseconds: pausing corks the stream and a seek
    // flushes it, so neither waits for that audio to play out.
    void setPaused(bool paused) override;
    void discardBuffered() override;

  private:
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    void Fill(size_t bytes);  // loop thread, lock held
    // Loop thread, lock held: tells the host once that the stream is gone.
    void ReportLost();

    PulseConnection connection_;
    std::string sinkName_;  // "" = default sink
    pa_stream* stream_ = nullptr;
    // Set by start() and cleared by stop(), both under the loop's lock; read by the loop
    // thread inside its callbacks (which hold the lock).
    quorvel::RenderCallback callback_ = nullptr;
    void* context_ = nullptr;
    bool lostReported_ = false;  // under the loop's lock
    std::vector<double> render_;
    std::vector<float> converted_;
    std::atomic<bool> running_{false};
    std::atomic<double> rate_{0.0};
};

}  // namespace pulse_output
