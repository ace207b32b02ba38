// Following the music folders while the program runs: an inotify watch on every folder of
// the tree, and a burst of events coalesced into one report of the folders they touched,
// once the folders have been quiet for a moment (or a burst has gone on for long).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace media_library {

class FolderWatch {
  public:
    // `touched` gets the folders where something changed (none below another), or, when
    // the kernel dropped events, `overflow` set: then only a scan of everything is right.
    // Called on the watch's own thread.
    using Touched = std::function<void(std::vector<std::string> folders, bool overflow)>;

    static constexpr std::chrono::milliseconds kQuiet{300};
    static constexpr std::chrono::milliseconds kLongest{2000};

    explicit FolderWatch(Touched touched);
    // Ends the thread; no report comes after it returns.
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when inotify is not available at all.
    bool available() const { return inotify_ >= 0; }
    // Watches each folder (one already watched stays so); how many could not be watched
    // (the kernel's limit of watches reached).
    int watch(const std::vector<std::string>& folders);
    // Stops watching everything, as when the list of music folders changed.
    void clear();

  private:
    void run();
    void readEvents();
    void report();

    Touched touched_;
    int inotify_ = -1;
    int wake_ = -1;  // an eventfd that ends the thread
    std::mutex mutex_;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
    std::set<std::string> pending_;
    bool overflow_ = false;
    std::chrono::steady_clock::time_point first_, last_;
    std::thread thread_;
};

}  // namespace media_library
