/*
 * Watches folders with inotify on a background thread and reports the changed folders in coalesced
 * batches. watch and clear add and drop watches under the same mutex that guards the pending set,
 * the overflow flag and the burst times. The thread polls the inotify descriptor and an eventfd.
 * readEvents records the watched folder behind each event and when the burst began and last moved.
 * report passes the pruned set to the callback once the burst has been quiet for kQuiet or has
 * lasted kLongest. The destructor writes the eventfd to end the loop.
 */
#include "folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "folder_walk.h"

namespace media_library {
namespace {

// Attribute changes count: a file made readable becomes a track.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch(Touched touched) : touched_(std::move(touched)) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The thread starts last, after both descriptors are set, because run uses them at once.
    if (inotify_ >= 0 && wake_ >= 0) thread_ = std::thread([this] { run(); });
}

// Writing 1 makes the eventfd readable, which run's poll sees on its second descriptor; the write
// is retried only on EINTR. Joining before closing keeps the descriptors open while the thread may
// still poll them.
FolderWatch::~FolderWatch() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (wake_ >= 0) ::close(wake_);
}

// Returns the number of folders not watched, which is all of them when there is no inotify.
int FolderWatch::watch(const std::vector<std::string>& folders) {
    if (inotify_ < 0) return static_cast<int>(folders.size());
    int failed = 0;
    std::lock_guard lock(mutex_);
    for (const std::string& folder : folders) {
        const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kEvents);
        if (wd < 0)
            ++failed;
        else
            folders_.emplace(wd, folder);  // the same folder under two names keeps its first
    }
    return failed;
}

// Removing a watch makes the kernel queue IN_IGNORED for it. folders_ is emptied here, so
// readEvents finds no entry for that descriptor and skips the event. Pending folders are dropped
// too, but overflow_ is kept.
void FolderWatch::clear() {
    std::lock_guard lock(mutex_);
    for (const auto& entry : folders_) ::inotify_rm_watch(inotify_, entry.first);
    folders_.clear();
    pending_.clear();
}

void FolderWatch::run() {
    for (;;) {
        // The wait lasts until the earlier of last_ + kQuiet and first_ + kLongest, plus 1 ms so
        // poll does not wake just short of it. Events at 0 and 250 ms give min(550, 2000), so a
        // report comes at about 550 ms if nothing else arrives. With nothing pending, the wait has
        // no limit.
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            if (!pending_.empty() || overflow_) {
                const auto now = std::chrono::steady_clock::now();
                const auto due = std::min(last_ + kQuiet, first_ + kLongest);
                timeout = due <= now ? 0
                    : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           due - now).count()) + 1;
            }
        }
        if (timeout == 0) {
            // A due report runs without polling; the loop then recomputes, and with pending empty
            // the next wait has no limit.
            report();
            continue;
        }
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        // On EINTR the loop recomputes the timeout; any other poll error ends the thread.
        if (ready < 0 && errno != EINTR) return;
        // Any activity on the eventfd ends the thread, and pending folders are not reported.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) readEvents();
    }
}

void FolderWatch::readEvents() {
    // Room for sixteen events with the longest name, aligned so records can be read in place. The
    // descriptor is non-blocking, so the loop drains all queued events and stops when read returns
    // -1.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0) return;
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header plus len bytes of name, padding included.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // first_ is set only by an event that finds nothing pending and no overflow, which
            // marks the start of a burst.
            const bool wasIdle = pending_.empty() && !overflow_;
            if (event->mask & IN_Q_OVERFLOW) {
                overflow_ = true;
            } else {
                const auto found = folders_.find(event->wd);
                // Events for a descriptor no longer in folders_, such as those after clear, leave
                // the timing alone.
                if (found == folders_.end()) continue;
                if (event->mask & IN_IGNORED) {
                    folders_.erase(found);
                    continue;
                }
                // The watched folder is recorded, not the event's name, so a change to a file in
                // /a/b marks /a/b.
                pending_.insert(found->second);
            }
            if (wasIdle) first_ = now;
            last_ = now;
        }
    }
}

// A folder under the last one kept is dropped: {"/a", "/a/b", "/ab"} gives "/a" and "/ab". The
// callback runs after the mutex is released, so it may call watch or clear.
void FolderWatch::report() {
    std::vector<std::string> folders;
    bool overflow;
    {
        std::lock_guard lock(mutex_);
        // In byte order a folder comes right before what lies below it.
        for (const std::string& folder : pending_)
            if (folders.empty() || !IsUnder(folder, folders.back())) folders.push_back(folder);
        pending_.clear();
        overflow = overflow_;
        overflow_ = false;
    }
    touched_(std::move(folders), overflow);
}

}  // namespace media_library
