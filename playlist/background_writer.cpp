/*
 * Runs one worker thread that takes at most one pending job at a time. It writes that job with the
 * mutex released, then updates the counters under the lock. Wait blocks on idle_ until nothing is
 * pending or in progress. The destructor sets stop_ and joins, and Run still finishes a pending
 * job before it returns.
 */
#include "playlist/background_writer.h"

#include "playlist/playlist_writer.h"

namespace playlist {

BackgroundPlaylistWriter::BackgroundPlaylistWriter() : thread_([this] { Run(); }) {}

BackgroundPlaylistWriter::~BackgroundPlaylistWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundPlaylistWriter::Write(std::string path, RowStore rows) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = Job{std::move(path), std::move(rows)};
    }
    wake_.notify_one();
}

void BackgroundPlaylistWriter::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once when nothing is queued or running.
    idle_.wait(lock, [this] { return !waiting_ && !busy_; });
}

int BackgroundPlaylistWriter::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

int BackgroundPlaylistWriter::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void BackgroundPlaylistWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || stop_; });
        // Stopping still writes what was handed over: it is the newest state of the rows.
        if (!waiting_) return;
        Job job = std::move(*waiting_);
        waiting_.reset();
        busy_ = true;
        lock.unlock();
        const bool ok = WritePlaylistFile(job.path, job.rows);
        job = Job{};  // the copy of the rows goes before the next one can come
        lock.lock();
        busy_ = false;
        // written_ counts every attempt, failed ones included.
        ++written_;
        if (!ok) ++failed_;
        // Idle is signalled only when no new job arrived during the write, since Wait's condition
        // needs both.
        if (!waiting_) idle_.notify_all();
    }
}

}  // namespace playlist
