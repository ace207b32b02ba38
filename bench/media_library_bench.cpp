// The media library over the whole-program bench's tree of tagged FLAC and MP3 files
// (program_bench.h, in albums of 50; read once first, so the file cache is warm), loaded as
// the program loads it (every plugin of the program folder, the library window's cue sheet
// reading handed to it): the first scan into an empty database (tags, the SHA-1 of every
// file and each image's cue sheet read as an add reads them),
// a rescan with nothing changed, and a read of every row of a synthetic library of 100,000
// tracks with the growth of the resident size it costs.
//
// Usage: bench_media_library_bench [files, default 10000] [rows, default 100000] [plain]
// ("plain": without the cue sheet reading, to see what it costs)
//
// Printed: wall seconds from the request to the end of the scan as the change hook tells
// it, and the CPU seconds of the process meanwhile (all threads).
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include <filesystem>

#include "audio_fixtures.h"
#include "plugin_host/plugin_host.h"
// GCC 12 at -O3 takes the tree writer's byte appends, inlined here, for overflows (a false
// warning of that release).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "program_bench.h"
#pragma GCC diagnostic pop
#include "quorvel_media_library.h"
#include "synthetic_library.h"
#include "windows/library_host.h"
#include "windows/library_rows.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKb(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Waits for the end of the scan a request started, through the change hook.
class ScanWaiter {
  public:
    explicit ScanWaiter(quorvel::MediaLibrary& library) : library_(library) {
        library_.setChangeHook(&Hook, this);
    }
    ~ScanWaiter() { library_.setChangeHook(nullptr, nullptr); }
    void wait(int before) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return ended_ > before; });
    }
    int ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }

  private:
    static void Hook(void* context) {
        auto* self = static_cast<ScanWaiter*>(context);
        const int now = self->library_.scanning();
        std::lock_guard lock(self->mutex_);
        if (self->last_ == 1 && now == 0) ++self->ended_;
        self->last_ = now;
        self->done_.notify_all();
    }
    quorvel::MediaLibrary& library_;
    std::mutex mutex_;
    std::condition_variable done_;
    int ended_ = 0, last_ = 0;
};

void Measure(const char* what, quorvel::MediaLibrary& library, ScanWaiter& waiter,
             void (*start)(quorvel::MediaLibrary&, const std::string&), const std::string& root) {
    const int before = waiter.ended();
    const double cpu = CpuSeconds();
    const auto begun = Clock::now();
    start(library, root);
    waiter.wait(before);
    const double wall = std::chrono::duration<double>(Clock::now() - begun).count();
    std::printf("%-34s %7.3f s wall, %7.3f s CPU, generation %llu\n", what, wall,
                CpuSeconds() - cpu, static_cast<unsigned long long>(library.generation()));
}

void CountRow(void* context, const quorvel::LibraryTrack* track) {
    *static_cast<size_t*>(context) += std::strlen(track->title) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::vector<std::string> tree = bench::TaggedTree(files);
    if (tree.empty()) return 1;
    const std::string root = "/tmp/quorvel-bench-tree-" + std::to_string(files);

    quorvel::fixtures::TempDir settings;
    host::HostEnvironment env;
    env.programFolder = std::string(QUORVEL_BIN_DIR) + "/";
    env.settingsFolder = settings.path() + "/";
    env.settingsPath = settings.file("quorvel.ini");
    if (!host::LoadPlugins(env)) return 1;
    const bool sheets = !(argc > 3 && std::strcmp(argv[3], "plain") == 0);
    auto openLibrary = [sheets] {
        std::unique_ptr<quorvel::MediaLibrary> library(windows::OpenPluginLibrary());
        if (library && sheets) library->setImageTracksReader(&windows::ReadImageTracks);
        return library;
    };
    {
        std::unique_ptr<quorvel::MediaLibrary> library = openLibrary();
        if (!library) {
            std::fprintf(stderr, "media_library.so not found or its database not made\n");
            return 1;
        }
        ScanWaiter waiter(*library);
        // The scan's threads run at a low priority: other work on the machine comes first.
        std::string load;
        std::getline(std::ifstream("/proc/loadavg"), load);
        std::printf("scan of %d files in %s (2 reading threads, one writer; load average %s)\n",
                    files, root.c_str(), load.c_str());
        Measure("first scan (empty database):", *library, waiter,
                [](quorvel::MediaLibrary& l, const std::string& r) { l.setFolders(r.c_str()); }, root);
        size_t count = 0;
        library->forEachTrack(&CountRow, &count);
        std::printf("  tracks in the library: %zu\n", count);
        Measure("rescan, nothing changed:", *library, waiter,
                [](quorvel::MediaLibrary& l, const std::string&) { l.rescan(); }, root);
        Measure("rescan, nothing changed (again):", *library, waiter,
                [](quorvel::MediaLibrary& l, const std::string&) { l.rescan(); }, root);
    }

    // The same settings folder: the scanned database goes, an empty one takes its place.
    for (const char* tail : {"", "-wal", "-shm"})
        std::filesystem::remove(settings.file(std::string("quorvel_library.db") + tail));
    openLibrary().reset();  // makes the empty database with its schema
    if (!bench::FillSynthetic(settings.file("quorvel_library.db"), rows)) return 1;
    const long before = ResidentKb();
    std::unique_ptr<quorvel::MediaLibrary> library = openLibrary();
    if (!library) return 1;
    const long opened = ResidentKb();
    size_t count = 0;
    const auto begun = Clock::now();
    const int64_t visited = library->forEachTrack(&CountRow, &count);
    const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    const long after = ResidentKb();
    std::printf("forEachTrack over a synthetic library of %lld rows: %.3f s; resident size "
                "%ld MB before open, +%ld KB after open, +%ld KB after the read\n",
                static_cast<long long>(visited), seconds, before / 1024, opened - before,
                after - before);
    return 0;
}
