// How the decoding thread sleeps when it has nothing to do, and who wakes it: a command
// that changes what plays (play, seek, unpause, stop of the audio system), and the output
// callback once the FIFO has fallen below the level the thread asked to be woken at. The
// callback's side never blocks and never takes a lock, so it may run on a real-time
// thread; it wakes the thread at most once per sleep.
//
// Threads: Arm, Wait and SetWakeLevel on the decoding thread only; Notify on any thread;
// NotifyIfBelow on the output callback's thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace playback {

class DecoderWake {
  public:
    // Before a cycle: returns the token that Wait needs. A Notify from now on ends the
    // following Wait at once, so nothing that happens during the cycle is missed.
    uint32_t Arm() {
        armed_.store(true, std::memory_order_release);
        return counter_.load(std::memory_order_acquire);
    }
    // Sleeps until a Notify after the Arm that returned `token` (returns at once if one
    // has happened already).
    void Wait(uint32_t token) {
        counter_.wait(token, std::memory_order_acquire);
        armed_.store(false, std::memory_order_release);
    }
    void Notify() {
        counter_.fetch_add(1, std::memory_order_acq_rel);
        counter_.notify_one();
    }

    // The FIFO fill (bytes) below which the output callback wakes the thread; 0 never, 1
    // once the FIFO is empty.
    void SetWakeLevel(int64_t bytes) { wakeBelow_.store(bytes, std::memory_order_release); }
    // Output callback: wakes a sleeping thread when `fifoBytes` is below the wake level.
    void NotifyIfBelow(int64_t fifoBytes) {
        if (fifoBytes < wakeBelow_.load(std::memory_order_acquire) &&
            armed_.exchange(false, std::memory_order_acq_rel))
            Notify();
    }

  private:
    std::atomic<uint32_t> counter_{0};
    std::atomic<bool> armed_{false};
    std::atomic<int64_t> wakeBelow_{0};
};

}  // namespace playback
