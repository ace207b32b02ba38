// Opens the media library on a settings folder, scans one music folder with every file's
// tags read slowly, and prints "commit <generation>" after each committed change and "done"
// at the end: the kill test stops it by SIGKILL in the middle.
//     media_library_scan_helper SETTINGS_FOLDER MUSIC_FOLDER DELAY_MS
#include <cstdio>
#include <cstdlib>

#include "library_harness.h"

namespace {

std::atomic<int> ended{0};
unsigned long long told = 0;

void Hook(void* context) {
    auto* library = static_cast<quorvel::MediaLibrary*>(context);
    const unsigned long long generation = library->generation();
    if (library->scanning()) {
        if (generation != told) std::printf("commit %llu\n", generation);
        told = generation;
    } else {
        ++ended;
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    library_test::SetTaggerDelay(std::chrono::milliseconds(std::atoi(argv[3])));
    auto library = library_test::OpenLibrary(argv[1]);
    if (!library) return 1;
    library->setChangeHook(&Hook, library.get());
    library->setFolders(argv[2]);
    if (!library_test::WaitFor([] { return ended > 0; }, std::chrono::minutes(5))) return 1;
    library->setChangeHook(nullptr, nullptr);
    std::printf("done\n");
    return 0;
}
