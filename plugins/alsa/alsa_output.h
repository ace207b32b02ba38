// The "ALSA" output: plays through an ALSA PCM device chosen on the settings page
// ("default" unless the user chose another). Its own thread asks the render callback for
// one period (about 15 ms) at a time, converts it to the device's format and writes it.
#pragma once

#include <quorvel_plugin.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sample_format.h"

typedef struct _snd_pcm snd_pcm_t;

namespace alsa_output {

inline constexpr const char kSection[] = "alsa";
inline constexpr const char kDeviceKey[] = "device";
inline constexpr const char kDefaultDevice[] = "default";

// What open() agreed on with the device.
struct StreamFormat {
    output_common::SampleFormat format = output_common::SampleFormat::kFloat32;
    int deviceChannels = 2;    // channels written to the device
    int callbackChannels = 2;  // channels asked of the render callback (at least 2)
    unsigned rate = 0;
    long periodFrames = 0;
    long bufferFrames = 0;
};

class AlsaOutput final : public quorvel::AudioOutput {
  public:
    AlsaOutput() = default;
    ~AlsaOutput() override;

    // UI thread. Opens the configured device; false when it cannot be opened or agrees on
    // no usable format.
    bool open() override;
    void close() override;
    // The render callback runs on this output's thread from now until stop().
    void start(quorvel::RenderCallback callback, void* context) override;
    // Returns once the thread has ended, so no callback runs afterwards.
    void stop() override;
    bool isRunning() override { return running_.load(std::memory_order_acquire); }
    double sampleRate() override { return rate_.load(std::memory_order_acquire); }

    const StreamFormat& format() const { return format_; }

  private:
    void Run(quorvel::RenderCallback callback, void* context);
    // Writes one converted period, waiting for room; false when asked to quit.
    bool WritePeriod(const unsigned char* data);

    snd_pcm_t* pcm_ = nullptr;  // UI thread; used by the output thread while it runs
    StreamFormat format_;
    std::vector<double> render_;
    std::vector<unsigned char> converted_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> running_{false};
    std::atomic<double> rate_{0.0};
};

}  // namespace alsa_output
