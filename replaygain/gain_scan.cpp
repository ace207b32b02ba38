/*
 * Measures files album by album, either on the calling thread or on a worker. MeasureItems groups
 * the items, stamps and measures each file, and turns each album's measured tracks into cache
 * entries, giving up at the first cancellation. GainScan::Start resets the shared atomics and
 * launches Work. Work merges and saves only a finished outcome and clears busy_ last, so the
 * result fields are set once busy() reads false.
 */
#include "replaygain/gain_scan.h"

#include <algorithm>

#include "kit/thread_priority.h"
#include "replaygain/loudness.h"

namespace replaygain {
namespace {

struct Measured {
    size_t item;
    FileStamp stamp;
    TrackLoudness loudness;
};

// The entries of one album's measured tracks: each its own track gain, all the album's.
void AddAlbumEntries(const std::vector<ScanItem>& items, std::vector<Measured>& album,
                     std::vector<CacheEntry>& out) {
    std::vector<TrackLoudness*> tracks;
    double albumPeak = 0.0;
    for (Measured& m : album) {
        tracks.push_back(&m.loudness);
        // The album peak is the largest track peak: tracks at 0.8 and 0.95 give 0.95.
        albumPeak = std::max(albumPeak, m.loudness.peak);
    }
    double albumLufs = NAN;
    const bool hasAlbum = AlbumLoudness(tracks, albumLufs);
    for (const Measured& m : album) {
        CacheEntry entry;
        entry.path = items[m.item].path;
        entry.stamp = m.stamp;
        entry.gain.trackGainDb = GainForLoudness(m.loudness.lufs);
        entry.gain.trackPeak = m.loudness.peak;
        // When AlbumLoudness gives no album value, the album fields keep their defaults.
        if (hasAlbum) {
            entry.gain.albumGainDb = GainForLoudness(albumLufs);
            entry.gain.albumPeak = albumPeak;
        }
        out.push_back(std::move(entry));
    }
}

}  // namespace

ScanOutcome MeasureItems(const std::vector<ScanItem>& items, const ScanProgress& progress) {
    ScanOutcome outcome;
    const std::vector<std::vector<size_t>> groups = GroupAlbums(items);
    size_t total = 0;
    for (const auto& group : groups) total += group.size();
    size_t done = 0;
    for (const auto& group : groups) {
        std::vector<Measured> album;
        for (size_t index : group) {
            auto report = [&](double part) {
                // This is the fraction of the whole scan: with 4 files, 2 done and the third half
                // measured, (2 + 0.5) / 4 = 0.625.
                const double whole =
                    (static_cast<double>(done) + part) / static_cast<double>(total);
                return !progress || progress(index, whole);
            };
            Measured m{index, {}, {}};
            MeasureResult result = MeasureResult::kFailed;
            // The stamp is taken before measuring, so a file changed during its scan will not
            // match in Find later. A file that cannot be stamped counts as failed.
            if (StampFile(items[index].path, m.stamp))
                result = MeasureTrack(items[index].path, report, m.loudness);
            // report(1.0) gives one more cancel check per file. A cancelled outcome may hold
            // earlier albums' entries, which Work discards.
            if (result == MeasureResult::kCancelled || !report(1.0)) {
                outcome.cancelled = true;
                return outcome;
            }
            if (result == MeasureResult::kMeasured)
                album.push_back(std::move(m));
            else
                ++outcome.failed;
            ++done;
        }
        AddAlbumEntries(items, album, outcome.entries);
    }
    return outcome;
}

GainScan::GainScan(std::shared_ptr<GainCache> cache) : cache_(std::move(cache)) {}

GainScan::~GainScan() {
    Cancel();
    Wait();
}

bool GainScan::Start(std::vector<ScanItem> items) {
    if (busy_) return false;
    // A finished earlier worker is joined before worker_ is reassigned, because assigning to a
    // joinable std::thread terminates.
    Wait();
    cancel_ = false;
    cancelled_ = false;
    saved_ = true;
    fraction_ = 0.0;
    measured_ = 0;
    failed_ = 0;
    busy_ = true;
    worker_ = std::thread([this, items = std::move(items)]() mutable { Work(std::move(items)); });
    return true;
}

void GainScan::Wait() {
    if (worker_.joinable()) worker_.join();
}

std::string GainScan::currentFile() const {
    std::lock_guard lock(mutex_);
    return currentFile_;
}

void GainScan::Work(std::vector<ScanItem> items) {
    kit::LowerCurrentThreadPriority();
    const ScanOutcome outcome = MeasureItems(items, [&](size_t item, double fraction) {
        {
            std::lock_guard lock(mutex_);
            // The path is copied only when the file changes, not at each progress report.
            if (currentFile_ != items[item].path) currentFile_ = items[item].path;
        }
        fraction_ = fraction;
        return !cancel_;
    });
    if (!outcome.cancelled && cache_) {
        cache_->Merge(outcome.entries);
        // saved_ stays true after a cancelled scan or when there is no cache.
        saved_ = cache_->Save();
    }
    measured_ = static_cast<int>(outcome.entries.size());
    failed_ = outcome.failed;
    cancelled_ = outcome.cancelled;
    {
        std::lock_guard lock(mutex_);
        currentFile_.clear();
    }
    busy_ = false;
}

}  // namespace replaygain
