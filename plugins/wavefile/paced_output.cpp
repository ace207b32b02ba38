#include "paced_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

namespace wavefile {
namespace {

using Clock = std::chrono::steady_clock;

// When the thread was held up this long (a stalled disk, a suspended process) it resumes
// from now instead of rendering the missed blocks in a burst.
constexpr auto kMaxLag = std::chrono::milliseconds(500);
// Blocks per second of audio. Each block costs the process a wake-up; 5 a second keep the
// output's share of the CPU small while the play position still moves smoothly.
constexpr double kBlocksPerSecond = 5.0;

}  // namespace

// The derived output has already stopped (its hooks are gone by now); this only guards
// against a thread left behind.
PacedOutput::~PacedOutput() {
    {
        std::lock_guard lock(quitMutex_);
        quit_ = true;
    }
    quitWake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool PacedOutput::open() {
    const OutputSettings settings = LoadSettings(kind_);
    speed_ = settings.speed;
    opened_ = prepare(settings);
    sampleRate_ = opened_ ? settings.sampleRate : 0.0;
    return opened_;
}

void PacedOutput::close() {
    stop();
    opened_ = false;
}

void PacedOutput::start(quorvel::RenderCallback callback, void* context) {
    if (!opened_ || !callback || running_) return;
    beginStream(static_cast<int>(sampleRate_.load()));
    quit_ = false;
    paused_ = false;
    running_ = true;
    try {
        thread_ = std::thread(&PacedOutput::run, this, callback, context);
    } catch (const std::system_error&) {
        // No exception leaves the plugin: without its thread the output is not running.
        running_ = false;
        endStream();
    }
}

void PacedOutput::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(quitMutex_);
        quit_ = true;
    }
    quitWake_.notify_all();
    thread_.join();
    running_ = false;
    endStream();
}

void PacedOutput::setPaused(bool paused) {
    {
        std::lock_guard lock(quitMutex_);
        paused_ = paused;
    }
    quitWake_.notify_all();
}

void PacedOutput::run(quorvel::RenderCallback callback, void* context) {
    const double rate = sampleRate_.load();
    const int frames = std::max(1, static_cast<int>(std::lround(rate / kBlocksPerSecond)));
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(frames / (rate * speed_)));
    std::vector<double> block(static_cast<size_t>(frames) * kChannels);
    auto due = Clock::now();
    while (!quit_) {
        if (paused_) {
            std::unique_lock lock(quitMutex_);
            quitWake_.wait(lock, [this] { return quit_.load() || !paused_.load(); });
            due = Clock::now();
            continue;
        }
        callback(context, block.data(), static_cast<int>(block.size()), kChannels);
        consume(block.data(), frames);
        due += period;
        const auto now = Clock::now();
        if (now - due > kMaxLag) due = now;
        std::unique_lock lock(quitMutex_);
        quitWake_.wait_until(lock, due, [this] { return quit_.load(); });
    }
}

}  // namespace wavefile
