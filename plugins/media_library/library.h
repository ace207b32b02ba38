// The MediaLibrary the plugin hands out: a database, a thread that scans and writes, a
// watcher that follows the folders, and a second connection for the readers.
#pragma once

#include <quorvel_media_library.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "folder_watch.h"
#include "library_db.h"
#include "track_row.h"

namespace media_library {

// The music folders in the "music_paths" form ("a;b;"), each without its trailing "/",
// each once, empty entries left out.
std::vector<std::string> ParseFolders(const char* musicPaths);

class Library final : public quorvel::MediaLibrary {
  public:
    // Null when no database can be opened or made at `databasePath`.
    static Library* Open(const std::string& databasePath, CreateTaggerFn createTagger);
    ~Library() override;

    void setFolders(const char* musicPaths) override;
    void rescan() override;
    void setChangeHook(quorvel::LibraryChangeHook hook, void* context) override;
    uint64_t generation() override { return generation_; }
    int scanning() override { return scanning_; }
    int64_t forEachTrack(quorvel::LibraryTrackVisitor visit, void* context) override;
    int findTrack(const char* path, quorvel::LibraryTrackVisitor visit, void* context) override;
    const char* lastProblem() override;
    void setImageTracksReader(quorvel::ImageTracksReader reader) override;

  private:
    Library(std::string path, CreateTaggerFn createTagger, std::unique_ptr<Database> db,
            std::string problem);
    void run();
    void scanAll(const std::vector<std::string>& folders, bool& checked);
    void scanTouched(const std::vector<std::string>& touched,
                     const std::vector<std::string>& folders);
    void rebuild();
    void notify();
    void setProblem(const std::string& problem);
    void setScanProblem(const std::string& problem);
    void onTouched(std::vector<std::string> folders, bool overflow);
    int64_t read(const char* path, quorvel::LibraryTrackVisitor visit, void* context);

    const std::string path_;
    const CreateTaggerFn createTagger_;
    std::unique_ptr<Database> writer_;  // the worker's alone once it runs

    std::mutex readMutex_;
    std::unique_ptr<Database> reader_;

    std::mutex mutex_;  // guards the requests below
    std::condition_variable wake_;
    std::vector<std::string> folders_;
    bool foldersSet_ = false;
    bool fullScan_ = false;
    std::set<std::string> touched_;
    bool stop_ = false;
    std::atomic<bool> cancel_{false};  // ends the running pass early

    // Set by the host before the first scan; read by the scans on the worker.
    std::atomic<quorvel::ImageTracksReader> imageTracks_{nullptr};

    std::atomic<uint64_t> generation_{0};
    std::atomic<int> scanning_{0};

    std::mutex hookMutex_;
    quorvel::LibraryChangeHook hook_ = nullptr;
    void* hookContext_ = nullptr;

    std::mutex problemMutex_;
    std::string problem_;      // the database's
    std::string scanProblem_;  // the last whole scan's
    std::string problemCopy_;

    std::vector<std::string> watched_;  // the folder list the watches were made for
    std::unique_ptr<FolderWatch> watch_;
    std::thread worker_;
};

}  // namespace media_library
