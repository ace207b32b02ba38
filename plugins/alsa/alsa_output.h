// The "ALSA" output: plays through an ALSA PCM device chosen on the settings page
// ("default" unless the user chose another). Its own thread asks the render callback for
// one period (about 100 ms) at a time, converts it to the device's format and writes it
// into a buffer of about 400 ms, sleeping in poll between periods. Pause, resume and a
// seek's drop are carried out by that thread, woken through an eventfd, so that no two
// threads call into the device at once.
#pragma once

#include <quorvel_plugin.h>

#include <poll.h>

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
inline constexpr const char kBufferKey[] = "buffer_ms";
inline constexpr const char kPeriodKey[] = "period_ms";
inline constexpr int kDefaultBufferMs = 400;
inline constexpr int kDefaultPeriodMs = 100;
inline constexpr int kMinBufferMs = 40;
inline constexpr int kMaxBufferMs = 2000;
inline constexpr int kMinPeriodMs = 5;
inline constexpr int kMaxPeriodMs = 500;

// What open() agreed on with the device.
struct StreamFormat {
    output_common::SampleFormat format = output_common::SampleFormat::kFloat32;
    int deviceChannels = 2;    // channels written to the device
    int callbackChannels = 2;  // channels asked of the render callback (at least 2)
    unsigned rate = 0;
    long periodFrames = 0;
    long bufferFrames = 0;
    bool canPause = false;  // snd_pcm_pause works; else pause drops and prepares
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
    void setPaused(bool paused) override;
    void discardBuffered() override;

    const StreamFormat& format() const { return format_; }

  private:
    enum class Write { kDone, kQuit, kLost };

    void Run(quorvel::RenderCallback callback, void* context);
    // Writes one converted period, sleeping in poll until there is room.
    Write WritePeriod(const unsigned char* data);
    // Sleeps until the device takes data, a wake-up, or `timeoutMs`; kLost when the
    // device reports it is gone.
    Write AwaitDevice(int timeoutMs);
    // Sleeps until a wake-up or `timeoutMs` (-1: no limit).
    void AwaitWake(int timeoutMs);
    void Wake();
    void PauseDevice(bool pause);
    void ReportLost(int error);

    snd_pcm_t* pcm_ = nullptr;  // UI thread; used by the output thread while it runs
    int wakeFd_ = -1;           // an eventfd: setPaused, discardBuffered and stop ring it
    StreamFormat format_;
    std::vector<double> render_;
    std::vector<unsigned char> converted_;
    std::vector<pollfd> pollFds_;  // the device's descriptors, then the eventfd
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> discard_{false};
    std::atomic<bool> running_{false};
    std::atomic<double> rate_{0.0};
};

}  // namespace alsa_output
