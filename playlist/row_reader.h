// Reads the rows of files about to be added ahead of time: a pool of threads (one per core)
// opens each file's tag reader, takes its texts and its SHA-1, while the files are handed
// out again strictly in the order they were pushed. Adding many files is bound by reading
// and hashing them; with the pool the reading of the next files overlaps the appending of
// the previous ones, and the result is the same as adding the files one by one.
//
// Threads: every operation may be called from any thread. Rows are only read here; whoever
// takes them appends them to the playlist (Playlist::AddRows).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "playlist/playlist.h"

namespace playlist {

// One file's row as read ahead: its path and its cells, or no cells when no tagger could
// read the file (such a file is skipped when the rows are appended). An image with a cue
// sheet (or the sheet itself) gives one row per track: the first in `cells`, the others in
// `more`. `problem` tells the user why a sheet gave no rows, or not all.
struct ReadRow {
    std::string path;
    std::optional<CellTexts> cells;
    std::vector<CellTexts> more;
    std::string problem;
};

// Gives the free memory of every thread's heap back to the system. The readers' heaps are
// left full of holes by an add (each file's buffers freed between texts of rows that live
// on until the list takes them), which would otherwise stay resident for good: about a
// kilobyte per row added. Call once a batch of adds is over; it costs a few milliseconds.
void ReleaseFreedMemory();

class RowReader {
  public:
    // `threads` 0 means one per core. The threads start now and wait for work.
    RowReader(TaggerFactory createTagger, int threads = 0);
    // Stops the pool; reads in progress finish first, files not taken are dropped.
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Queues `paths` behind everything pushed before. An image whose cue sheet is queued too
    // (and not yet read) is read once, through the sheet.
    void Push(std::vector<std::string> paths);
    // Moves the files at the head of the queue whose reading has ended, in order, to the
    // end of `out`, waiting up to `wait` for the first of them. Returns how many it moved.
    size_t Take(std::vector<ReadRow>& out, std::chrono::milliseconds wait = {});
    // Files pushed and not yet taken.
    size_t Pending() const;
    // Forgets every file not yet taken; reads in progress end unseen.
    void Drop();

  private:
    struct Slot {
        std::string path;
        enum class State : uint8_t { Queued, Reading, Done } state = State::Queued;
        ReadRow read;
        std::string sheetImage;  // for a .cue: the image it lists
    };

    void Work();
    ReadRow Read(const std::string& path) const;
    // Takes the images of the queued sheets out of the queue. Under mutex_.
    void SkipImagesOfSheets(size_t from);

    TaggerFactory createTagger_;
    mutable std::mutex mutex_;
    // Guarded by mutex_:
    std::condition_variable work_;  // a slot to read, or stop
    std::condition_variable done_;  // a read ended
    std::deque<Slot> slots_;        // the queue, head first
    uint64_t headSeq_ = 0;          // sequence number of slots_.front()
    size_t nextToRead_ = 0;         // index in slots_ of the first queued slot
    bool stop_ = false;
    size_t sheetsQueued_ = 0;  // slots holding a .cue
    std::vector<std::thread> threads_;
};

}  // namespace playlist
