#include "kit/file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace kit {

namespace {

// Below this many paths one thread is quicker than starting more.
constexpr size_t kPathsPerThread = 2048;
constexpr unsigned kMaxThreads = 8;

}  // namespace

bool CanOpenForReading(const std::string& path) {
    // Only regular files count, and nothing is opened: opening a device can have effects
    // of its own, and opening a pipe can wait for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // The owner's read bit decides for the owner before anything else does (access lists
    // included), so one call answers for the user's own files; other files ask the system.
    static const uid_t self = ::geteuid();
    if (info.st_uid == self && (info.st_mode & S_IRUSR)) return true;
    return ::access(path.c_str(), R_OK) == 0;
}

std::vector<char> CanOpenForReading(const std::vector<std::string>& paths) {
    std::vector<char> readable(paths.size(), 0);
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
    return readable;
}

}  // namespace kit
