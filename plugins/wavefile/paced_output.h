// An audio output without a device: its own thread asks the render callback for blocks of
// 200 ms of stereo audio, paced by the real clock (sped up by the section's "speed"), and
// hands each block to consume(). Between blocks the thread sleeps until the next one is
// due, or until stop() wakes it. The "WaveFile" and "Null" outputs build on it.
#pragma once

#include <quorvel_plugin.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "output_settings.h"

namespace wavefile {

class PacedOutput : public quorvel::AudioOutput {
  public:
    explicit PacedOutput(OutputKind kind) : kind_(kind) {}
    ~PacedOutput() override;

    bool open() override;
    void close() override;
    void start(quorvel::RenderCallback callback, void* context) override;
    void stop() override;
    bool isRunning() override { return running_.load(); }
    double sampleRate() override { return sampleRate_.load(); }
    // While paused the thread sleeps instead of rendering silence; like a device whose
    // stream is held, nothing is written meanwhile.
    void setPaused(bool paused) override;

    static constexpr int kChannels = 2;

  protected:
    // UI thread, at open(): claims what the output needs; false fails the open.
    virtual bool prepare(const OutputSettings& settings) = 0;
    // Caller's thread, at start(), before the first callback.
    virtual void beginStream(int sampleRate) = 0;
    // Output thread: one rendered block of `frames` interleaved stereo frames.
    virtual void consume(const double* interleaved, int frames) = 0;
    // Caller's thread, at stop(), after the last callback has returned.
    virtual void endStream() = 0;

  private:
    void run(quorvel::RenderCallback callback, void* context);

    const OutputKind kind_;
    double speed_ = 1.0;  // set by open(), read by the output thread it starts afterwards
    bool opened_ = false;
    std::atomic<double> sampleRate_{0.0};
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> paused_{false};
    std::mutex quitMutex_;  // with quitWake_: wakes the sleeping thread for stop() and resume
    std::condition_variable quitWake_;
    std::thread thread_;
};

}  // namespace wavefile
