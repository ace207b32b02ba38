#include "kit/file_check.h"

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace kit {

namespace {

// Below this many paths one thread is quicker than starting more.
constexpr size_t kPathsPerThread = 2048;
constexpr unsigned kMaxThreads = 8;

// Below this many paths a ring is not worth setting up.
constexpr size_t kPathsForRing = 256;
// Status queries in flight at once through the ring.
constexpr unsigned kRingDepth = 256;

// What a status query says about reading: 1 readable, 0 not, -1 only the system can tell
// (the file belongs to someone else, or its owner has no read bit).
int ReadableFromStatus(mode_t mode, uid_t owner) {
    if (!S_ISREG(mode)) return 0;
    // The owner's read bit decides for the owner before anything else does (access lists
    // included), so one query answers for the user's own files.
    static const uid_t self = ::geteuid();
    if (owner == self && (mode & S_IRUSR)) return 1;
    return -1;
}

bool AskSystemToRead(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

void CheckWithThreads(const std::vector<std::string>& paths, std::vector<char>& readable) {
    auto check = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) readable[i] = CanOpenForReading(paths[i]);
    };
    const unsigned cores = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    const size_t threads = std::min<size_t>(cores, paths.size() / kPathsPerThread + 1);
    std::vector<std::thread> helpers;
    const size_t share = paths.size() / threads;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(check, t * share, (t + 1) * share);
    // This thread takes the first share and whatever the division left over.
    check(0, share);
    if (threads > 1) check(threads * share, paths.size());
    for (std::thread& helper : helpers) helper.join();
}

// The status queries go through an io_uring: the kernel answers a few hundred of them per
// system call, where a stat() each costs one switch into the kernel per file, and on a
// virtual machine those switches are most of the time "remove missing files" takes.
// Returns false when the system offers no ring (too old, or forbidden in a container);
// `readable` is then unspecified and the caller asks file by file.
bool CheckWithRing(const std::vector<std::string>& paths, std::vector<char>& readable) {
    io_uring ring;
    if (io_uring_queue_init(kRingDepth, &ring, 0) < 0) return false;
    std::vector<struct statx> status(kRingDepth);
    std::vector<unsigned> freeSlots(kRingDepth);
    for (unsigned slot = 0; slot < kRingDepth; ++slot) freeSlots[slot] = slot;
    std::vector<size_t> pathOfSlot(kRingDepth);
    size_t next = 0, done = 0;
    bool failed = false;
    while (done < paths.size() && !failed) {
        while (next < paths.size() && !freeSlots.empty()) {
            io_uring_sqe* entry = io_uring_get_sqe(&ring);
            if (!entry) break;
            const unsigned slot = freeSlots.back();
            freeSlots.pop_back();
            pathOfSlot[slot] = next;
            io_uring_prep_statx(entry, AT_FDCWD, paths[next].c_str(), 0,
                                STATX_TYPE | STATX_MODE | STATX_UID, &status[slot]);
            io_uring_sqe_set_data64(entry, slot);
            ++next;
        }
        if (io_uring_submit_and_wait(&ring, 1) < 0) {
            failed = true;
            break;
        }
        io_uring_cqe* completion = nullptr;
        unsigned head = 0, seen = 0;
        io_uring_for_each_cqe(&ring, head, completion) {
            const auto slot = static_cast<unsigned>(io_uring_cqe_get_data64(completion));
            const size_t index = pathOfSlot[slot];
            const int answer = completion->res == 0
                                   ? ReadableFromStatus(status[slot].stx_mode, status[slot].stx_uid)
                                   : 0;
            // A kernel that cannot run the query through a ring says so for each one.
            if (completion->res == -EINVAL || completion->res == -EOPNOTSUPP) failed = true;
            readable[index] =
                static_cast<char>(answer < 0 ? AskSystemToRead(paths[index]) : answer);
            freeSlots.push_back(slot);
            ++seen;
        }
        io_uring_cq_advance(&ring, seen);
        done += seen;
    }
    io_uring_queue_exit(&ring);
    return !failed;
}

}  // namespace

bool CanOpenForReading(const std::string& path) {
    // Only regular files count, and nothing is opened: opening a device can have effects
    // of its own, and opening a pipe can wait for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    const int answer = ReadableFromStatus(info.st_mode, info.st_uid);
    return answer < 0 ? AskSystemToRead(path) : answer == 1;
}

std::vector<char> CanOpenForReading(const std::vector<std::string>& paths) {
    std::vector<char> readable(paths.size(), 0);
    if (paths.size() >= kPathsForRing && CheckWithRing(paths, readable)) return readable;
    CheckWithThreads(paths, readable);
    return readable;
}

}  // namespace kit
