#include "library.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <malloc.h>

#include "folder_walk.h"
#include "library_scan.h"

namespace media_library {

std::vector<std::string> ParseFolders(const char* musicPaths) {
    std::vector<std::string> folders;
    const std::string text = musicPaths ? musicPaths : "";
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(';', at), text.size());
        std::string folder = TrimFolder(text.substr(at, end - at));
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
        at = end + 1;
    }
    return folders;
}

Library* Library::Open(const std::string& databasePath, CreateTaggerFn createTagger) {
    std::string problem;
    std::unique_ptr<Database> db = Database::Open(databasePath, false, problem);
    if (!db) return nullptr;
    return new Library(databasePath, createTagger, std::move(db), std::move(problem));
}

Library::Library(std::string path, CreateTaggerFn createTagger, std::unique_ptr<Database> db,
                 std::string problem)
    : path_(std::move(path)), createTagger_(createTagger), writer_(std::move(db)),
      problem_(std::move(problem)) {
    folders_ = writer_->folders();
    watch_ = std::make_unique<FolderWatch>(
        [this](std::vector<std::string> folders, bool overflow) {
            onTouched(std::move(folders), overflow);
        });
    worker_ = std::thread([this] { run(); });
}

// A running pass notices the cancel within one file per reading thread.
Library::~Library() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    worker_.join();
    watch_.reset();  // its reports only queue requests, harmless until here
}

void Library::setFolders(const char* musicPaths) {
    std::vector<std::string> folders = ParseFolders(musicPaths);
    {
        std::lock_guard lock(mutex_);
        if (foldersSet_ && folders == folders_) return;
        foldersSet_ = true;
        folders_ = std::move(folders);
        fullScan_ = true;
        cancel_ = true;  // a pass over the old list is not worth finishing
    }
    wake_.notify_all();
}

void Library::rescan() {
    {
        std::lock_guard lock(mutex_);
        fullScan_ = true;
    }
    wake_.notify_all();
}

void Library::setImageTracksReader(quorvel::ImageTracksReader reader) {
    imageTracks_ = reader;
}

void Library::setChangeHook(quorvel::LibraryChangeHook hook, void* context) {
    std::lock_guard lock(hookMutex_);
    hook_ = hook;
    hookContext_ = context;
}

void Library::notify() {
    std::lock_guard lock(hookMutex_);
    if (hook_) hook_(hookContext_);
}

void Library::setProblem(const std::string& problem) {
    std::lock_guard lock(problemMutex_);
    problem_ = problem;
}

void Library::setScanProblem(const std::string& problem) {
    std::lock_guard lock(problemMutex_);
    scanProblem_ = problem;
}

// A database moved aside stays told for the whole run; what the last full scan found
// (folders that cannot be read, names left out) follows it.
const char* Library::lastProblem() {
    std::lock_guard lock(problemMutex_);
    problemCopy_ = problem_;
    if (!problem_.empty() && !scanProblem_.empty()) problemCopy_ += " ";
    problemCopy_ += scanProblem_;
    return problemCopy_.c_str();
}

void Library::onTouched(std::vector<std::string> folders, bool overflow) {
    {
        std::lock_guard lock(mutex_);
        if (overflow) fullScan_ = true;
        touched_.insert(folders.begin(), folders.end());
    }
    wake_.notify_all();
}

int64_t Library::read(const char* path, quorvel::LibraryTrackVisitor visit, void* context) {
    std::lock_guard lock(readMutex_);
    if (!reader_) reader_ = Database::OpenReader(path_);
    if (!reader_) return -1;
    const int64_t count = reader_->visitTracks(path, visit, context);
    if (count < 0) reader_.reset();  // opened afresh next time, as after a rebuild
    return count;
}

int64_t Library::forEachTrack(quorvel::LibraryTrackVisitor visit, void* context) {
    return read(nullptr, visit, context);
}

int Library::findTrack(const char* path, quorvel::LibraryTrackVisitor visit, void* context) {
    if (!path) return 0;
    return static_cast<int>(read(path, visit, context));
}

void Library::run() {
    // The library's work waits for playback and the interface.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    bool checked = false;
    for (;;) {
        std::vector<std::string> folders, touched;
        bool full = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || fullScan_ || !touched_.empty(); });
            if (stop_) return;
            cancel_ = false;
            full = fullScan_;
            fullScan_ = false;
            touched.assign(touched_.begin(), touched_.end());
            touched_.clear();
            folders = folders_;
        }
        if (!writer_) continue;
        if (full)
            scanAll(folders, checked);
        else
            scanTouched(touched, folders);
    }
}

void Library::scanAll(const std::vector<std::string>& folders, bool& checked) {
    scanning_ = 1;
    notify();
    // The first pass of a run also checks the file once (it reads all of it): damage found
    // later than at opening is moved aside as well.
    if (!checked) {
        checked = true;
        sqlite3_stmt* statement = nullptr;
        bool ok = false;
        if (sqlite3_prepare_v2(writer_->handle(), "PRAGMA quick_check(1)", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            ok = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
        }
        sqlite3_finalize(statement);
        if (!ok) rebuild();
    }
    if (folders != watched_) {
        watch_->clear();
        watched_ = folders;
    }
    ScanOutcome outcome;
    if (writer_) {
        Scanner scanner(*writer_, createTagger_, imageTracks_, cancel_, [this] {
            ++generation_;
            notify();
        });
        outcome = scanner.scanAll(folders);
        if (watch_->watch(outcome.folders) > 0)
            outcome.problems.push_back("Some music folders cannot be followed for changes.");
    }
    if (IsDamage(outcome.databaseError)) {
        rebuild();
        rescan();
    }
    std::string text;
    for (const std::string& problem : outcome.problems) text += (text.empty() ? "" : " ") + problem;
    if (!cancel_) setScanProblem(text);
#ifndef __SANITIZE_ADDRESS__
    // The walk's lists are gone: give their memory back. (The sanitizer's allocator is not
    // glibc's: trimming glibc's unused arenas there reads state it never set up.)
    ::malloc_trim(0);
#endif
    scanning_ = 0;
    notify();
}

void Library::scanTouched(const std::vector<std::string>& touched,
                          const std::vector<std::string>& folders) {
    std::vector<std::string> inside;
    for (const std::string& folder : touched) {
        for (const std::string& listed : folders) {
            if (IsUnder(folder, listed)) {
                inside.push_back(folder);
                break;
            }
        }
    }
    if (inside.empty()) return;
    Scanner scanner(*writer_, createTagger_, imageTracks_, cancel_, [this] {
        ++generation_;
        notify();
    });
    const ScanOutcome outcome = scanner.scanTouched(inside, folders);
    watch_->watch(outcome.folders);  // new subfolders
    if (IsDamage(outcome.databaseError)) {
        rebuild();
        rescan();
    }
}

// The file turned out damaged while in use: moved aside, made anew; the next scan fills it.
void Library::rebuild() {
    std::lock_guard lock(readMutex_);
    reader_.reset();
    writer_.reset();
    const std::string aside = MoveAside(path_);
    std::string problem;
    writer_ = Database::Open(path_, false, problem);
    if (!aside.empty())
        problem = "The media library database is damaged; it was moved to \"" + aside +
                  "\" and the library is built anew.";
    setProblem(problem);
    ++generation_;
}

}  // namespace media_library
