/*
 * Loads the tags and media library plugins once and routes the library's tag reader lookups
 * through CreateTagger, which can sleep before each read so that a scan can be caught in the
 * middle. It opens libraries on a chosen settings folder and counts scan ends through the
 * library's change hook. OpenLibrary and CreateTagReader call LoadPlugins themselves, so the two
 * records are set before use. Rows and RelativePaths read the library's tracks in the order
 * forEachTrack gives them.
 */
#include "library_harness.h"

#include <algorithm>
#include <thread>

#include "plugin_library.h"

namespace library_test {
namespace {

using quorvel::test_support::PluginLibrary;
using quorvel::test_support::PluginPath;

// Set by LoadPlugins; null until then, or when a plugin lacks its record.
quorvel::TaggerRecord* tagger = nullptr;
quorvel::MediaLibraryRecord* libraryRecord = nullptr;
// Atomic so that a delay set from the test thread is seen by whichever thread the library reads
// tags on.
std::atomic<int> taggerDelayMs{0};

void* CreateTagger(const char* path) {
    if (const int delay = taggerDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return tagger ? tagger->create(path) : nullptr;
}

}  // namespace

// The statics are made once per process, and kNever keeps both libraries loaded. The records and
// the tagger hook are fetched again on every call, which repeats the same result.
bool LoadPlugins() {
    static const PluginLibrary tags(PluginPath("tags"), PluginLibrary::Unload::kNever);
    static const PluginLibrary library(PluginPath("media_library"), PluginLibrary::Unload::kNever);
    tagger = tags.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
    libraryRecord = library.record<quorvel::MediaLibraryRecord>(quorvel::kMediaLibraryPrefix);
    quorvel::test_support::SetFileTagger(&CreateTagger);
    return tagger && libraryRecord;
}

// Goes through CreateTagger, so any delay that was set applies here as well.
quorvel::TagReader* CreateTagReader(const char* path) {
    return LoadPlugins() ? static_cast<quorvel::TagReader*>(CreateTagger(path)) : nullptr;
}

void SetTaggerDelay(std::chrono::milliseconds delay) {
    taggerDelayMs = static_cast<int>(delay.count());
}

// The settings folder is set just before the open that uses it; a later call with another folder
// changes it for the next open.
std::unique_ptr<quorvel::MediaLibrary> OpenLibrary(const std::string& settingsFolder) {
    if (!LoadPlugins()) return nullptr;
    quorvel::test_support::SetSettingsFolder(settingsFolder + "/");
    return std::unique_ptr<quorvel::MediaLibrary>(libraryRecord->open());
}

ScanCounter::ScanCounter(quorvel::MediaLibrary& library) : library_(library) {
    library_.setChangeHook(&Hook, this);
}

// Clears the hook so that the library stops calling into a freed counter; a counter must therefore
// be destroyed before its library.
ScanCounter::~ScanCounter() {
    library_.setChangeHook(nullptr, nullptr);
}

// Hooks come one at a time from the library's thread: a call that finds no scan running
// right after one that found it running is the end of a scan.
void ScanCounter::Hook(void* context) {
    auto* self = static_cast<ScanCounter*>(context);
    ++self->calls_;
    const int now = self->library_.scanning();
    // last_ is the previous scanning() value: calls that see 1, 1 then 0 count one end, and calls
    // that see only 0 count none.
    if (self->last_ == 1 && now == 0) ++self->ended_;
    self->last_ = now;
}

bool ScanCounter::waitForScan(int before) const {
    // `before` is an earlier ended() value, so waitForScan(0) waits for the first scan to end.
    return WaitFor([&] { return ended_ > before; });
}

namespace {
void Collect(void* context, const quorvel::LibraryTrack* t) {
    static_cast<std::vector<Row>*>(context)->push_back(
        {t->path, t->type, t->title, t->artist, t->album, t->albumArtist, t->year, t->trackNumber});
}
}  // namespace

std::vector<Row> Rows(quorvel::MediaLibrary& library) {
    std::vector<Row> rows;
    // A negative result means the walk failed; the rows are dropped so that a partial list is not
    // compared.
    if (library.forEachTrack(&Collect, &rows) < 0) rows.clear();
    return rows;
}

std::vector<std::string> RelativePaths(quorvel::MediaLibrary& library, const std::string& root) {
    std::vector<std::string> paths;
    for (const Row& row : Rows(library))
        paths.push_back(row.path.rfind(root + "/", 0) == 0 ? row.path.substr(root.size() + 1) : row.path);
    return paths;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before each sleep, so a true condition returns at once, and a false
    // one is given up after one sleep past the limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace library_test
