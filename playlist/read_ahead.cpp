/*
 * Reads one playlist file on a background thread into a Reading kept in a single global slot, and
 * hands its rows over once. StartReadAhead fills the Reading and starts its thread before
 * publishing it under g_lock; TakeReadAhead removes it under the lock, then joins outside it.
 */
#include "playlist/read_ahead.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace playlist {

namespace {

struct Reading {
    std::string path;
    ReadAheadRows result;
    std::thread thread;

    // A reading nobody took (the program ended before its window) ends before its rows go.
    ~Reading() {
        if (thread.joinable()) thread.join();
    }
};

std::mutex g_lock;
std::unique_ptr<Reading> g_reading;

void Read(Reading& reading) {
    FileLines lines;
    if (!lines.Open(reading.path)) return;
    RowStore& all = reading.result.rows;
    reading.result.read = ReadPlaylistRows(
        lines,
        [&all](RowStore& rows) {
            all.insertBlock(all.size(), std::move(rows));
            return true;
        },
        &reading.result.counts);
}

}  // namespace

void StartReadAhead(const std::string& path) {
    // No file, no thread: an empty start costs nothing.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    auto reading = std::make_unique<Reading>();
    reading->path = path;
    Reading* raw = reading.get();
    // The thread holds the heap object's address, which stays put while the unique_ptr moves; the
    // destructor joins before the object goes.
    reading->thread = std::thread([raw] { Read(*raw); });
    std::unique_ptr<Reading> old;
    std::lock_guard<std::mutex> lock(g_lock);
    // `old` was declared before the lock, so a replaced reading is joined only after the lock is
    // released.
    old = std::exchange(g_reading, std::move(reading));
}

std::optional<ReadAheadRows> TakeReadAhead(const std::string& path) {
    std::unique_ptr<Reading> reading;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_reading || g_reading->path != path) return std::nullopt;
        reading = std::move(g_reading);
    }
    reading->thread.join();
    return std::move(reading->result);
}

}  // namespace playlist
