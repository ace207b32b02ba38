// "Scan ReplayGain": measures the chosen files on a worker thread of low priority, album by
// album, and hands the results to the loudness cache (and saves it) only when every file
// has been tried. A cancelled scan leaves the cache and its file exactly as they were. A
// file that cannot be decoded is skipped and counted.
//
// Threads: Start, Cancel, Wait and the getters from the user-interface thread (the getters
// and Cancel from any thread). The worker never takes the PlayerLock: it decodes its own
// sources.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "replaygain/album_groups.h"
#include "replaygain/gain_cache.h"

namespace replaygain {

struct ScanOutcome {
    std::vector<CacheEntry> entries;  // one per measured file
    int failed = 0;                   // files that could not be measured
    bool cancelled = false;
};

// What a scan reports as it goes: the file it measures (its index in the scan's items) and
// the fraction of all files done. Returning false cancels.
using ScanProgress = std::function<bool(size_t item, double fraction)>;

// Measures the items, album by album, on the calling thread.
ScanOutcome MeasureItems(const std::vector<ScanItem>& items, const ScanProgress& progress);

class GainScan {
  public:
    explicit GainScan(std::shared_ptr<GainCache> cache);
    // Cancels a running scan and waits for it.
    ~GainScan();
    GainScan(const GainScan&) = delete;
    GainScan& operator=(const GainScan&) = delete;

    // Starts measuring on the worker; false while an earlier scan is still running.
    bool Start(std::vector<ScanItem> items);
    void Cancel() { cancel_ = true; }
    // Waits for the worker to end (after it finished or was cancelled).
    void Wait();

    bool busy() const { return busy_; }
    double fraction() const { return fraction_; }
    // The file being measured, "" when none.
    std::string currentFile() const;
    // The last scan's result; read once busy() is false.
    int measuredCount() const { return measured_; }
    int failedCount() const { return failed_; }
    bool cancelled() const { return cancelled_; }
    // False when the results could not be written to the cache file.
    bool saved() const { return saved_; }

  private:
    void Work(std::vector<ScanItem> items);

    std::shared_ptr<GainCache> cache_;
    std::thread worker_;
    mutable std::mutex mutex_;
    std::string currentFile_;  // guarded by mutex_
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<double> fraction_{0.0};
    std::atomic<int> measured_{0};
    std::atomic<int> failed_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> saved_{true};
};

}  // namespace replaygain
