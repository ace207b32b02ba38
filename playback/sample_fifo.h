// The queue of decoded sample blocks between the decoding thread and the output callback.
//
// Blocks carry interleaved doubles, two per frame. Emptied blocks go to a pool and are
// reused with their memory, so after the first second of playback nothing is allocated.
// Both lists are intrusive (a block links to the next), so that moving a block between
// them never allocates: the output callback's Dequeue, PushFront and Recycle run on a
// real-time thread.
//
// Threads: Enqueue and ClearFifo run on whoever holds the PlayerLock (decoding thread,
// UI thread, file-task worker); Dequeue, PushFront and Recycle on the output callback's
// thread. Each takes the FifoLock only for the list and counter update, never while
// copying samples or calling out.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace playback {

struct SampleBlock {
    // Interleaved doubles; the block's size in bytes is data.size() * 8. Emptying keeps
    // the capacity.
    std::vector<double> data;
    // Bytes already consumed from the front of `data`.
    int32_t readOffset = 0;
    // The next block in the queue or the pool.
    SampleBlock* next = nullptr;
    // Nonzero on the first block of a track queued behind another (a gapless join): the
    // output callback reports it when it starts playing the block.
    uint32_t trackMark = 0;

    int32_t SizeBytes() const { return static_cast<int32_t>(data.size() * sizeof(double)); }
    // Unread bytes cut down to whole doubles; 0 when readOffset is at or beyond the size.
    int32_t RemainingBytes() const;
    // The first unread value.
    const double* Unread() const { return data.data() + readOffset / sizeof(double); }
    void Empty() {
        data.clear();
        readOffset = 0;
        trackMark = 0;
    }
    // Moves the unread bytes to the front; the size becomes their length.
    void Compact();
};

class SampleFifo {
  public:
    SampleFifo() = default;
    SampleFifo(const SampleFifo&) = delete;
    SampleFifo& operator=(const SampleFifo&) = delete;
    ~SampleFifo();

    // Appends `count` doubles as one block at the tail (a pooled block when there is one),
    // carrying `trackMark`.
    void Enqueue(const double* samples, int count, uint32_t trackMark = 0);
    // Removes and returns the head block, or null when the queue is empty. The caller owns
    // the block until it hands it back with PushFront or Recycle.
    SampleBlock* Dequeue();
    // Puts a block back at the head (it counts again).
    void PushFront(SampleBlock* block);
    // Empties a block and adds it to the pool.
    void Recycle(SampleBlock* block);
    // Empties every queued block and moves it, in queue order, to the pool. Does not wait
    // for the output callback: a block it holds comes back afterwards.
    void ClearFifo();
    // Removes the queued block carrying `trackMark` and every block behind it, as long as
    // the output has not taken that block yet. False when no queued block carries it.
    bool DropFromMark(uint32_t trackMark);
    // Frees every block of the queue and the pool. Takes no lock: the caller holds the
    // FifoLock, or no other thread uses the FIFO any more.
    void DestroyAll();

    // Sum of the remaining bytes of the queued blocks. Read without a lock by the output
    // callback; written under the FifoLock.
    int32_t byteCount() const { return byteCount_.load(std::memory_order_acquire); }
    std::mutex& fifoLock() { return fifoLock_; }

    // For tests and diagnostics; take the FifoLock.
    int QueuedBlocks();
    int PooledBlocks();
    int32_t HeadReadOffset();

  private:
    void PushPool(SampleBlock* block);  // FifoLock held
    SampleBlock* PopPool();             // FifoLock held

    std::mutex fifoLock_;
    // Guarded by fifoLock_ (byteCount_ is also read without it).
    SampleBlock* queueHead_ = nullptr;
    SampleBlock* queueTail_ = nullptr;
    SampleBlock* poolTop_ = nullptr;  // the pool's end: taken from and added to here
    std::atomic<int32_t> byteCount_{0};
};

}  // namespace playback
