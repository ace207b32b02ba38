// The media library over the whole-program bench's tree of tagged FLAC and MP3 files
// (program_bench.h, in albums of 50; read once first, so the file cache is warm): the first
// scan into an empty database (tags and the SHA-1 of every file read by the real tags.so),
// a rescan with nothing changed, and a read of every row of a synthetic library of 100,000
// tracks with the growth of the resident size it costs.
//
// Usage: bench_media_library_bench [files, default 10000] [rows, default 100000]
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

#include "audio_fixtures.h"
#include "plugin_library.h"
// GCC 12 at -O3 takes the tree writer's byte appends, inlined here, for overflows (a false
// warning of that release).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "program_bench.h"
#pragma GCC diagnostic pop
#include "quorvel_media_library.h"
#include "synthetic_library.h"

namespace {

using quorvel::test_support::PluginLibrary;
using Clock = std::chrono::steady_clock;

quorvel::TaggerRecord* tagger = nullptr;

void* CreateTagger(const char* path) {
    return tagger->create(path);
}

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

    static const PluginLibrary tags(quorvel::test_support::PluginPath("tags"),
                                    PluginLibrary::Unload::kNever);
    static const PluginLibrary plugin(quorvel::test_support::PluginPath("media_library"),
                                      PluginLibrary::Unload::kNever);
    tagger = tags.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
    auto* record = plugin.record<quorvel::MediaLibraryRecord>(quorvel::kMediaLibraryPrefix);
    if (!tagger || !record) {
        std::fprintf(stderr, "tags.so or media_library.so not found\n");
        return 1;
    }
    quorvel::test_support::SetFileTagger(&CreateTagger);

    {
        quorvel::fixtures::TempDir settings;
        quorvel::test_support::SetSettingsFolder(settings.path() + "/");
        std::unique_ptr<quorvel::MediaLibrary> library(record->open());
        if (!library) return 1;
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

    quorvel::fixtures::TempDir settings;
    quorvel::test_support::SetSettingsFolder(settings.path() + "/");
    delete record->open();  // makes the empty database with its schema
    if (!bench::FillSynthetic(settings.file("quorvel_library.db"), rows)) return 1;
    const long before = ResidentKb();
    std::unique_ptr<quorvel::MediaLibrary> library(record->open());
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
