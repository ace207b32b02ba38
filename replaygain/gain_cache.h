// The program's own store of measured loudness ("Scan ReplayGain"): one UTF-8 text file in
// the settings folder, a version line and then one line per file,
//
//     <size> TAB <modified ns> TAB <track gain> TAB <track peak> TAB <album gain> TAB
//     <album peak> TAB <path, with \\, \t, \n and \r escaped>
//
// An entry belongs to the file as it was measured: once the file's size or modification
// time differs, it is not found. Damaged lines are skipped as the file is read. The file
// is replaced whole (a temporary file, then a rename), and only with what was read plus a
// finished scan's results; a file that could not be read, or one of a newer version, is
// never replaced.
//
// Threads: Find from any thread (the decoding thread asks as a track opens) while another
// thread merges a scan's results or saves.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "playback/replay_gain.h"

namespace replaygain {

inline constexpr char kCacheFileName[] = "replaygain_cache.txt";

// What identifies the version of a file that was measured.
struct FileStamp {
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` now; false when it is not a readable regular file.
bool StampFile(const std::string& path, FileStamp& out);

struct CacheEntry {
    std::string path;
    FileStamp stamp;
    playback::GainInfo gain;
};

class GainCache {
  public:
    // `filePath`: the cache file. Nothing is read until Load.
    explicit GainCache(std::string filePath);
    GainCache(const GainCache&) = delete;
    GainCache& operator=(const GainCache&) = delete;

    // Reads the file, keeping every line that parses. A missing file is an empty cache.
    // False when the file exists but could not be read whole or is of a newer version;
    // Save then refuses.
    bool Load();
    // The gain stored for the file as it is now on disk.
    std::optional<playback::GainInfo> Find(const std::string& path) const;
    // Adds or replaces (by path) the entries.
    void Merge(const std::vector<CacheEntry>& entries);
    // Writes every entry atomically; false (the file left as it was) when it could not be
    // written or Load refused the file.
    bool Save() const;

    size_t size() const;
    const std::string& filePath() const { return filePath_; }

  private:
    struct Stored {
        FileStamp stamp;
        playback::GainInfo gain;
    };

    const std::string filePath_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, Stored> entries_;  // guarded by mutex_
    bool writable_ = true;                   // guarded by mutex_
    mutable std::mutex saveMutex_;           // one Save at a time
};

// The text of a cache file holding `entries`, and the entries of a text (damaged lines
// skipped). ParseCacheText gives false for a text of a newer version (no entries then).
std::string FormatCacheText(const std::vector<CacheEntry>& entries);
bool ParseCacheText(const std::string& text, std::vector<CacheEntry>& entries);

}  // namespace replaygain
