// Writes playlist files on a thread of its own, so that saving a long playlist never stalls
// the window: the UI thread hands over a copy of the rows (RowStore::Copy) and goes on; the
// text is built and written here, through the same atomic replacement as every playlist
// write (WritePlaylistFile), so a crash in the middle leaves the previous file whole.
//
// Writes land in the order they were handed over; a write handed over while an earlier one
// still waits to start replaces that one (only the newest rows matter).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "playlist/row_store.h"

namespace playlist {

class BackgroundPlaylistWriter {
  public:
    BackgroundPlaylistWriter();
    // Finishes the write in progress and the waiting one, then ends the thread.
    ~BackgroundPlaylistWriter();
    BackgroundPlaylistWriter(const BackgroundPlaylistWriter&) = delete;
    BackgroundPlaylistWriter& operator=(const BackgroundPlaylistWriter&) = delete;

    // Queues `rows` to be written to `path`. Any one thread at a time (the UI thread).
    void Write(std::string path, RowStore rows);
    // Returns once every queued write has been carried out.
    void Wait();
    // Writes carried out so far, and how many of them failed (a full disk, a folder that
    // cannot be written: the previous file then stays as it was).
    int written() const;
    int failed() const;

  private:
    struct Job {
        std::string path;
        RowStore rows;
    };
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a job came, or stop
    std::condition_variable idle_;  // nothing waiting and nothing in progress
    // Guarded by mutex_:
    std::optional<Job> waiting_;
    bool busy_ = false;
    bool stop_ = false;
    int written_ = 0;
    int failed_ = 0;

    std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace playlist
