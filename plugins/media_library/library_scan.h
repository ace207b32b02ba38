// One pass of the library over its folders: the walk, the comparison with what the
// database holds (by path, size and times), the tag reading of new and changed files on a
// pool of threads, and the writing of the results in batches, each one transaction.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library_db.h"
#include "track_row.h"

namespace media_library {

struct ScanOutcome {
    std::vector<std::string> folders;   // every folder walked, for the watcher
    std::vector<std::string> problems;  // in the user's words
    int databaseError = 0;              // SQLite's code when a write failed
    int64_t changes = 0;                // rows written or dropped
};

class Scanner {
  public:
    // `committed` is called after each committed transaction, on the calling thread.
    Scanner(Database& db, CreateTaggerFn createTagger, quorvel::ImageTracksReader imageTracks,
            const std::atomic<bool>& cancel, std::function<void()> committed);

    // Every listed folder: rows below folders no longer listed are dropped, rows of a listed
    // folder that is not there now are kept.
    ScanOutcome scanAll(const std::vector<std::string>& listed);
    // Only the rows at and below `touched` (folders inside listed ones), as after a change
    // the watcher saw.
    ScanOutcome scanTouched(const std::vector<std::string>& touched,
                            const std::vector<std::string>& listed);

  private:
    struct Plan;
    bool compare(const std::string& from, const std::string& to, Plan& plan);
    void write(Plan& plan, ScanOutcome& outcome);
    void readAndWrite(Plan& plan, ScanOutcome& outcome);

    Database& db_;
    CreateTaggerFn createTagger_;
    quorvel::ImageTracksReader imageTracks_;
    const std::atomic<bool>& cancel_;
    std::function<void()> committed_;
};

}  // namespace media_library
