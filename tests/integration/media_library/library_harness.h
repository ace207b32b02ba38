// The media library plugin loaded with the fake host: its settings folder is a test folder
// and its tag reader lookup asks the real tags.so (optionally slowed down, so that a test
// can catch a scan in the middle).
#pragma once

#include <quorvel_media_library.h>
#include <quorvel_plugin.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace library_test {

// Loads tags.so and media_library.so once per process; false when either is missing.
bool LoadPlugins();
// A reader of the real tags.so for `path`, as the library's host gives it; null when none.
quorvel::TagReader* CreateTagReader(const char* path);
// Every file's tags are read this much later (0 by default).
void SetTaggerDelay(std::chrono::milliseconds delay);

// A library on `settingsFolder`/quorvel_library.db; null when it cannot be opened.
std::unique_ptr<quorvel::MediaLibrary> OpenLibrary(const std::string& settingsFolder);

// Counts the scans the library has ended, through its change hook.
class ScanCounter {
  public:
    explicit ScanCounter(quorvel::MediaLibrary& library);
    ~ScanCounter();
    int ended() const { return ended_; }
    int hookCalls() const { return calls_; }
    // Waits (up to a generous limit) until more than `before` scans have ended.
    bool waitForScan(int before) const;

  private:
    static void Hook(void* context);
    quorvel::MediaLibrary& library_;
    std::atomic<int> ended_{0}, calls_{0};
    int last_ = 0;
};

// A track as the tests compare it.
struct Row {
    std::string path, type, title, artist, album, albumArtist;
    int32_t year = 0, trackNumber = 0;
    bool operator==(const Row&) const = default;
};
std::vector<Row> Rows(quorvel::MediaLibrary& library);
// Paths only, relative to `root` ("a/one.ogg").
std::vector<std::string> RelativePaths(quorvel::MediaLibrary& library, const std::string& root);

// Polls `condition` every 50 ms for up to `limit`.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace library_test
