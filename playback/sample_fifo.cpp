/*
 * Carries sample blocks from the producer to the output callback through two intrusive singly
 * linked lists: a queue with head and tail, and a stack-like pool of empty blocks that keeps their
 * capacity. Enqueue takes a pooled block or allocates one, fills it with no lock held, then links
 * it at the tail. Dequeue, PushFront, ClearFifo and DropFromMark move blocks under fifoLock_.
 * Every change to the queue adjusts byteCount_ by the moved blocks' RemainingBytes in the same
 * locked step, so the counter always matches the queued blocks. PushPool and PopPool assume the
 * caller already holds the lock.
 */
#include "playback/sample_fifo.h"

#include <algorithm>
#include <cstring>

namespace playback {
namespace {

// A block's buffer grows in steps of 4096 bytes.
constexpr size_t kGrowthValues = 4096 / sizeof(double);

// Capacity is rounded up to a multiple of kGrowthValues (512 doubles), so small appends do not
// reallocate each time; for example, size 1000 plus 100 doubles against capacity 1024 reserves
// (1100 + 511) / 512 * 512 = 1536.
void Append(SampleBlock& block, const double* samples, int count) {
    const size_t newSize = block.data.size() + static_cast<size_t>(count);
    if (newSize > block.data.capacity()) {
        block.data.reserve((newSize + kGrowthValues - 1) / kGrowthValues * kGrowthValues);
    }
    block.data.insert(block.data.end(), samples, samples + count);
}

}  // namespace

// A negative readOffset counts as 0, and a trailing partial double is not counted; for example,
// size 80 with readOffset 20 leaves 60, trimmed to 56.
int32_t SampleBlock::RemainingBytes() const {
    const int32_t size = SizeBytes();
    if (readOffset >= size) return 0;
    const int32_t unread = size - std::max<int32_t>(readOffset, 0);
    return unread - unread % static_cast<int32_t>(sizeof(double));
}

void SampleBlock::Compact() {
    const int32_t unread = RemainingBytes();
    if (unread > 0) {
        // memmove rather than memcpy because the unread bytes and the front of the buffer can
        // overlap.
        std::memmove(data.data(), Unread(), static_cast<size_t>(unread));
    }
    // With nothing unread this resizes to zero; capacity stays.
    data.resize(static_cast<size_t>(unread) / sizeof(double));
    readOffset = 0;
}

SampleFifo::~SampleFifo() {
    DestroyAll();
}

void SampleFifo::PushPool(SampleBlock* block) {
    block->next = poolTop_;
    poolTop_ = block;
}

SampleBlock* SampleFifo::PopPool() {
    SampleBlock* block = poolTop_;
    if (block) {
        poolTop_ = block->next;
        block->next = nullptr;
    }
    return block;
}

void SampleFifo::Enqueue(const double* samples, int count, uint32_t trackMark) {
    SampleBlock* block;
    {
        std::lock_guard lock(fifoLock_);
        block = PopPool();
    }
    // Allocating and copying happen outside the lock: the block belongs to nobody else
    // until it is queued, and the output callback must not wait for a copy.
    if (!block) block = new SampleBlock;
    // A block read to its end loses its old values, offset and mark before the new samples go in;
    // for a fresh or already emptied block this changes nothing.
    if (block->readOffset >= block->SizeBytes()) block->Empty();
    // With count 0 or less the block is still queued, empty, so its trackMark still reaches the
    // output.
    if (count > 0) Append(*block, samples, count);
    block->trackMark = trackMark;

    std::lock_guard lock(fifoLock_);
    block->next = nullptr;
    if (queueTail_) {
        queueTail_->next = block;
    } else {
        queueHead_ = block;
    }
    queueTail_ = block;
    // A relaxed load is enough because every writer holds fifoLock_; the release store pairs with
    // the acquire load in byteCount().
    byteCount_.store(byteCount_.load(std::memory_order_relaxed) + block->RemainingBytes(),
                     std::memory_order_release);
}

SampleBlock* SampleFifo::Dequeue() {
    std::lock_guard lock(fifoLock_);
    SampleBlock* block = queueHead_;
    if (!block) return nullptr;
    queueHead_ = block->next;
    // Clearing the tail with the last block lets the next Enqueue see an empty queue and set the
    // head.
    if (!queueHead_) queueTail_ = nullptr;
    block->next = nullptr;
    // Nothing reads a queued block, so this subtracts exactly what Enqueue or PushFront added.
    byteCount_.store(byteCount_.load(std::memory_order_relaxed) - block->RemainingBytes(),
                     std::memory_order_release);
    return block;
}

void SampleFifo::PushFront(SampleBlock* block) {
    std::lock_guard lock(fifoLock_);
    // The caller may have read part of the block, so only what is left counts again.
    byteCount_.store(byteCount_.load(std::memory_order_relaxed) + block->RemainingBytes(),
                     std::memory_order_release);
    block->next = queueHead_;
    queueHead_ = block;
    if (!queueTail_) queueTail_ = block;
}

void SampleFifo::Recycle(SampleBlock* block) {
    // Emptying happens before the lock to keep the locked section to the pointer update.
    block->Empty();
    std::lock_guard lock(fifoLock_);
    PushPool(block);
}

void SampleFifo::ClearFifo() {
    std::lock_guard lock(fifoLock_);
    while (SampleBlock* block = queueHead_) {
        queueHead_ = block->next;
        block->Empty();
        // The pool is a stack, so the block that was at the tail ends on top and is reused first.
        PushPool(block);
    }
    queueTail_ = nullptr;
    // Blocks held by the output were already subtracted at Dequeue, so zero is the exact count of
    // the now-empty queue.
    byteCount_.store(0, std::memory_order_release);
}

bool SampleFifo::DropFromMark(uint32_t trackMark) {
    std::lock_guard lock(fifoLock_);
    SampleBlock* before = nullptr;
    SampleBlock* block = queueHead_;
    while (block && block->trackMark != trackMark) {
        before = block;
        block = block->next;
    }
    // Mark 0 is on every unmarked block, so the walk would stop at the first ordinary block; that
    // case is refused here.
    if (!block || trackMark == 0) return false;
    (before ? before->next : queueHead_) = nullptr;
    // When the head carried the mark, `before` is null and the queue becomes empty.
    queueTail_ = before;
    int32_t dropped = 0;
    while (block) {
        SampleBlock* next = block->next;
        // The bytes are summed before Empty resets the block, which would make RemainingBytes 0.
        dropped += block->RemainingBytes();
        block->Empty();
        PushPool(block);
        block = next;
    }
    byteCount_.store(byteCount_.load(std::memory_order_relaxed) - dropped,
                     std::memory_order_release);
    return true;
}

void SampleFifo::DestroyAll() {
    // The initializer list holds copies of the two heads, so the walks do not change the members
    // until the reset below.
    for (SampleBlock* list : {queueHead_, poolTop_}) {
        while (list) {
            SampleBlock* next = list->next;
            delete list;
            list = next;
        }
    }
    queueHead_ = queueTail_ = poolTop_ = nullptr;
    byteCount_.store(0, std::memory_order_release);
}

int SampleFifo::QueuedBlocks() {
    std::lock_guard lock(fifoLock_);
    int n = 0;
    for (SampleBlock* b = queueHead_; b; b = b->next) ++n;
    return n;
}

int SampleFifo::PooledBlocks() {
    std::lock_guard lock(fifoLock_);
    int n = 0;
    for (SampleBlock* b = poolTop_; b; b = b->next) ++n;
    return n;
}

int32_t SampleFifo::HeadReadOffset() {
    std::lock_guard lock(fifoLock_);
    // Returns -1 for an empty queue, since a queued block's offset is never negative.
    return queueHead_ ? queueHead_->readOffset : -1;
}

}  // namespace playback
