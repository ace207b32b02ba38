#include "playlist/row_reader.h"

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "playlist/cell_text.h"
#include "playlist/cue_rows.h"
#include "plugin_host/plugin_api/quorvel_plugin.h"

namespace playlist {

namespace {
// How far the pool reads ahead of the files taken: enough to keep every core busy, small
// enough that a folder of 100,000 files does not hold all their rows at once.
constexpr size_t kReadAhead = 1024;
}  // namespace

void ReleaseFreedMemory() {
#ifndef __SANITIZE_ADDRESS__
    // Under the sanitizer's allocator glibc's heaps are unused and trimming them is unsafe.
    malloc_trim(0);
#endif
}

RowReader::RowReader(TaggerFactory createTagger, int threads)
    : createTagger_(std::move(createTagger)) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

RowReader::~RowReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void RowReader::Push(std::vector<std::string> paths) {
    if (paths.empty()) return;
    const bool one = paths.size() == 1;
    {
        std::lock_guard lock(mutex_);
        const size_t from = slots_.size();
        for (std::string& path : paths) {
            std::string image = HasCueExtension(path) ? CueImagePath(path) : "";
            slots_.push_back({std::move(path), {}, {}, std::move(image)});
            if (!slots_.back().sheetImage.empty()) ++sheetsQueued_;
        }
        if (sheetsQueued_ > 0) SkipImagesOfSheets(from);
    }
    // Files forwarded one at a time wake one reader each, not the whole pool.
    if (one)
        work_.notify_one();
    else
        work_.notify_all();
}

size_t RowReader::Take(std::vector<ReadRow>& out, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    auto headDone = [this] { return !slots_.empty() && slots_.front().state == Slot::State::Done; };
    if (wait.count() > 0) done_.wait_for(lock, wait, headDone);
    size_t taken = 0;
    while (headDone()) {
        Slot& slot = slots_.front();
        if (!slot.sheetImage.empty()) --sheetsQueued_;
        slot.read.path = std::move(slot.path);
        out.push_back(std::move(slot.read));
        slots_.pop_front();
        ++headSeq_;
        // An image left to its sheet is done before any reader passed it.
        if (nextToRead_ > 0) --nextToRead_;
        ++taken;
    }
    // The read-ahead window moved on: readers waiting at its end may go on.
    if (taken && slots_.size() > nextToRead_ && nextToRead_ + taken >= kReadAhead)
        work_.notify_all();
    return taken;
}

size_t RowReader::Pending() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

void RowReader::Drop() {
    std::lock_guard lock(mutex_);
    headSeq_ += slots_.size();
    slots_.clear();
    nextToRead_ = 0;
    sheetsQueued_ = 0;
}

void RowReader::SkipImagesOfSheets(size_t from) {
    std::unordered_set<std::string> images;
    for (const Slot& slot : slots_)
        if (!slot.sheetImage.empty()) images.insert(slot.sheetImage);
    // Only what no reader took yet can still be left out: files queued before, and the new.
    for (size_t i = std::min(nextToRead_, from); i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.state != Slot::State::Queued || !slot.sheetImage.empty()) continue;
        if (images.count(CleanFilePath(slot.path)) == 0) continue;
        slot.state = Slot::State::Done;
    }
}

ReadRow RowReader::Read(const std::string& path) const {
    // The "#" cells are set when the rows are appended.
    FileRows file = ReadFileRows(path, createTagger_);
    ReadRow read;
    read.problem = std::move(file.problem);
    if (file.rows.empty()) return read;
    read.cells = std::move(file.rows.front());
    for (size_t i = 1; i < file.rows.size(); ++i) read.more.push_back(std::move(file.rows[i]));
    return read;
}

void RowReader::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] {
            return stop_ || (nextToRead_ < slots_.size() && nextToRead_ < kReadAhead);
        });
        if (stop_) return;
        const uint64_t seq = headSeq_ + nextToRead_;
        Slot& slot = slots_[nextToRead_++];
        if (slot.state != Slot::State::Queued) continue;  // an image read through its sheet
        slot.state = Slot::State::Reading;
        const std::string path = slot.path;
        lock.unlock();
        ReadRow read = Read(path);
        lock.lock();
        // The slot may have been dropped, and the queue may have moved, meanwhile.
        if (seq >= headSeq_ && seq - headSeq_ < slots_.size()) {
            Slot& done = slots_[static_cast<size_t>(seq - headSeq_)];
            done.read = std::move(read);
            done.state = Slot::State::Done;
            done_.notify_all();
        }
    }
}

}  // namespace playlist
