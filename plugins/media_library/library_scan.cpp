#include "library_scan.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "folder_walk.h"

namespace media_library {

struct Scanner::Plan {
    std::vector<FoundFile> found;     // sorted
    std::vector<std::string> keep;    // folders whose stored rows stay as they are
    std::vector<FoundFile> toRead;    // new or changed files
    std::vector<std::string> toDrop;  // rows of files that are gone
    bool foldersChanged = false;
    std::vector<std::string> listed;
};

namespace {

// A transaction holds this many rows at most, or what came within this time, so that the
// window sees a first scan grow and a kill loses little.
constexpr size_t kBatchRows = 2000;
constexpr auto kBatchTime = std::chrono::milliseconds(400);
constexpr int kReaders = 2;
constexpr size_t kQueueRows = 1024;

// Background work never competes with playback or the interface for the CPU.
void LowerThisThread() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 15);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool KeptBy(const std::vector<std::string>& keep, const std::string& path) {
    for (const std::string& folder : keep)
        if (IsUnder(path, folder)) return true;
    return false;
}

void NoteWalkProblems(const WalkResult& walk, ScanOutcome& outcome) {
    for (const std::string& folder : walk.unreadable)
        outcome.problems.push_back("The folder \"" + folder + "\" cannot be read.");
}

// The stored rows at and below `folder`: from "folder/" up to "folder0" ('0' follows '/').
std::pair<std::string, std::string> RangeOf(const std::string& folder) {
    const std::string base = folder == "/" ? "" : folder;
    return {base + "/", base + "0"};
}

// The rows the tag readers fill, handed from the reading threads to the writer.
class RowQueue {
  public:
    RowQueue(const std::atomic<bool>& cancel) : cancel_(cancel) {}
    void push(TrackRow row) {
        std::unique_lock lock(mutex_);
        while (rows_.size() >= kQueueRows && !cancel_)
            space_.wait_for(lock, std::chrono::milliseconds(50));
        rows_.push_back(std::move(row));
        ready_.notify_one();
    }
    void readerDone() {
        std::lock_guard lock(mutex_);
        ++done_;
        ready_.notify_one();
    }
    // False when every reader is done and nothing is left, or the time ran out (`timedOut`).
    bool pop(TrackRow& row, std::chrono::milliseconds wait, bool& timedOut) {
        std::unique_lock lock(mutex_);
        timedOut = false;
        if (rows_.empty() && done_ < kReaders) {
            ready_.wait_for(lock, wait, [&] { return !rows_.empty() || done_ == kReaders; });
        }
        if (rows_.empty()) {
            timedOut = done_ < kReaders;
            return false;
        }
        row = std::move(rows_.front());
        rows_.pop_front();
        space_.notify_one();
        return true;
    }

  private:
    const std::atomic<bool>& cancel_;
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<TrackRow> rows_;
    int done_ = 0;
};

}  // namespace

Scanner::Scanner(Database& db, CreateTaggerFn createTagger,
                 quorvel::ImageTracksReader imageTracks, const std::atomic<bool>& cancel,
                 std::function<void()> committed)
    : db_(db),
      createTagger_(createTagger),
      imageTracks_(imageTracks),
      cancel_(cancel),
      committed_(std::move(committed)) {}

ScanOutcome Scanner::scanAll(const std::vector<std::string>& listed) {
    ScanOutcome outcome;
    Plan plan;
    plan.listed = listed;
    WalkResult walk;
    for (const std::string& folder : listed) {
        if (!WalkFolder(folder, walk, cancel_)) {
            plan.keep.push_back(folder);
            outcome.problems.push_back("The music folder \"" + folder +
                                       "\" cannot be read now; its tracks are kept.");
        }
    }
    NoteWalkProblems(walk, outcome);
    plan.keep.insert(plan.keep.end(), walk.unreadable.begin(), walk.unreadable.end());
    outcome.folders = std::move(walk.folders);
    plan.found = std::move(walk.files);
    SortFiles(plan.found);
    std::vector<std::string> sorted = listed;  // the table hands them back in byte order
    std::sort(sorted.begin(), sorted.end());
    plan.foldersChanged = db_.folders() != sorted;
    if (cancel_ || !compare("", "", plan)) {
        outcome.databaseError = db_.lastError();
        return outcome;
    }
    write(plan, outcome);
    return outcome;
}

ScanOutcome Scanner::scanTouched(const std::vector<std::string>& touched,
                                 const std::vector<std::string>& listed) {
    ScanOutcome outcome;
    for (const std::string& folder : touched) {
        const bool isListed = std::find(listed.begin(), listed.end(), folder) != listed.end();
        Plan plan;
        WalkResult walk;
        // A folder that went away takes its rows along, unless it is a listed one (a removed
        // disk) or is still there but unreadable.
        if (!WalkFolder(folder, walk, cancel_) && (isListed || Exists(folder)))
            plan.keep.push_back(folder);
        NoteWalkProblems(walk, outcome);
        plan.keep.insert(plan.keep.end(), walk.unreadable.begin(), walk.unreadable.end());
        outcome.folders.insert(outcome.folders.end(), walk.folders.begin(), walk.folders.end());
        plan.found = std::move(walk.files);
        SortFiles(plan.found);
        const auto [from, to] = RangeOf(folder);
        if (cancel_ || !compare(from, to, plan)) {
            outcome.databaseError = db_.lastError();
            return outcome;
        }
        write(plan, outcome);
        if (outcome.databaseError) break;
    }
    return outcome;
}

// Merges the sorted walk with the stored rows of [from, to): what is new or changed is read,
// what is gone (and not kept) dropped. A cue sheet that is new, changed or gone has every
// file of its folder read again, since it decides how those files show.
bool Scanner::compare(const std::string& from, const std::string& to, Plan& plan) {
    const std::vector<FoundFile>& found = plan.found;
    std::vector<char> read(found.size(), 0);
    std::unordered_set<std::string> sheetFolders;
    auto folderOf = [](const std::string& path) { return path.substr(0, path.rfind('/') + 1); };
    auto sheetChanged = [&](const std::string& path) {
        if (IsCueSheet(path)) sheetFolders.insert(folderOf(path));
    };
    size_t next = 0;
    const bool ok = db_.forEachStamp(from, to, [&](const std::string& path, const FileStamp& stamp) {
        for (; next < found.size() && found[next].path < path; ++next) read[next] = 1;
        if (next < found.size() && found[next].path == path) {
            if (found[next].stamp != stamp) read[next] = 1;
            ++next;
        } else if (!KeptBy(plan.keep, path)) {
            plan.toDrop.push_back(path);
            sheetChanged(path);
        }
    });
    for (; next < found.size(); ++next) read[next] = 1;
    for (size_t i = 0; i < found.size(); ++i)
        if (read[i]) sheetChanged(found[i].path);
    for (size_t i = 0; i < found.size(); ++i) {
        if (!read[i] && !sheetFolders.empty() && sheetFolders.count(folderOf(found[i].path)))
            read[i] = 1;
        if (read[i]) plan.toRead.push_back(found[i]);
    }
    plan.found.clear();
    plan.found.shrink_to_fit();
    return ok;
}

void Scanner::write(Plan& plan, ScanOutcome& outcome) {
    if (plan.foldersChanged || !plan.toDrop.empty()) {
        bool ok = db_.begin();
        if (ok && plan.foldersChanged) ok = db_.setFolders(plan.listed);
        for (const std::string& path : plan.toDrop) {
            if (!ok) break;
            ok = db_.drop(path);
        }
        if (ok && db_.commit()) {
            outcome.changes += static_cast<int64_t>(plan.toDrop.size()) + plan.foldersChanged;
            committed_();
        } else {
            db_.rollback();
            outcome.databaseError = db_.lastError() ? db_.lastError() : SQLITE_ERROR;
            return;
        }
    }
    if (!plan.toRead.empty()) readAndWrite(plan, outcome);
}

// Two threads read tags (the readers hash whole files, which is most of the work); this
// thread alone writes, with one prepared statement, a batch per transaction.
void Scanner::readAndWrite(Plan& plan, ScanOutcome& outcome) {
    RowQueue queue(cancel_);
    std::atomic<size_t> next{0};
    std::atomic<bool> abandon{false};  // a write failed: the rest is not worth reading
    const std::vector<FoundFile>& files = plan.toRead;
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            LowerThisThread();
            for (size_t at; !cancel_ && !abandon && (at = next++) < files.size();)
                queue.push(ReadTrack(createTagger_, imageTracks_, files[at].path, files[at].stamp));
            queue.readerDone();
        });
    }
    size_t inBatch = 0;
    auto batchStart = std::chrono::steady_clock::now();
    auto flush = [&] {
        if (inBatch == 0) return true;
        if (!db_.commit()) return false;
        outcome.changes += static_cast<int64_t>(inBatch);
        inBatch = 0;
        committed_();
        return true;
    };
    bool ok = true;
    TrackRow row;
    for (;;) {
        bool timedOut = false;
        const bool got = queue.pop(row, kBatchTime, timedOut);
        if (got && ok) {
            if (inBatch == 0) {
                ok = db_.begin();
                batchStart = std::chrono::steady_clock::now();
            }
            if (ok && (ok = db_.put(row))) ++inBatch;
        }
        if (ok && inBatch > 0 &&
            (inBatch >= kBatchRows || std::chrono::steady_clock::now() - batchStart >= kBatchTime))
            ok = flush();
        if (!ok) abandon = true;
        if (!got && !timedOut) break;  // every reader is done and the queue is empty
    }
    for (std::thread& reader : readers) reader.join();
    if (ok) ok = flush();
    if (!ok) {
        db_.rollback();
        outcome.databaseError = db_.lastError() ? db_.lastError() : SQLITE_ERROR;
    }
}

}  // namespace media_library
