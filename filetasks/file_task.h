// The file tasks: "Play folder", "Play files", "Add folder", "Add files" and "Load playlist"
// run on a worker thread of their own, so that the window stays responsive while a folder
// tree is scanned and thousands of files are read. The user-interface thread only records a
// request; the worker picks it up, one task at a time, and reports its progress through
// the flags and counters below, which the progress window polls.
//
// Adding files is bound by reading their tags and SHA-1, so the rows are read ahead by a
// pool of threads (one per core) and appended in the task's own order, one change of the
// list per frame or so: the result is the same as adding the files one by one.
//
// Threads: Request*, Cancel and the getters are for the UI thread (the getters and Cancel
// from any thread). The worker calls the playlist's any-thread operations and takes the
// PlayerLock only for the Player calls of the tasks themselves.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playlist/refused_files.h"
#include "playlist/ui_call.h"

namespace playback {
class Player;
}
namespace playlist {
class Playlist;
class RowReader;
namespace formats {
struct SkipCounts;
}
}  // namespace playlist

namespace filetasks {

enum class Task { PlayFolder, PlayFiles, AddFolder, AddFiles, LoadPlaylist };
inline constexpr size_t kTaskCount = 5;

// What a task acts on. Both must outlive the worker (Stop() ends it).
struct FileTaskTargets {
    QWidget* owner = nullptr;  // the main window: owns the error message
    playlist::Playlist* playlist = nullptr;
    playback::Player* player = nullptr;
};

class FileTask {
  public:
    FileTask();
    // Stops the worker if it still runs.
    ~FileTask();
    FileTask(const FileTask&) = delete;
    FileTask& operator=(const FileTask&) = delete;

    // Starts the worker thread unless it runs already. UI thread.
    void Start(const FileTaskTargets& targets);
    // Cancels the running task, ends the worker and waits for it. A task waiting for the
    // user interface (an error message) gives up. UI thread.
    void Stop();

    // Records a request for a folder task (PlayFolder, AddFolder). UI thread.
    void RequestFolder(Task task, std::string folder);
    // Records a request for a file task (PlayFiles, AddFiles, LoadPlaylist) with the chosen
    // files in the order the dialog gave them. UI thread.
    void RequestFiles(Task task, std::vector<std::string> files);

    // Asks the running task to stop at its next check (within a few milliseconds). The
    // rows added so far stay.
    void Cancel() { cancel_ = true; }

    // Progress, read without waiting by the progress window and the main window.
    bool busy() const { return busy_; }
    bool scanning() const { return scanning_; }
    size_t foundCount() const { return foundCount_; }
    int currentIndex() const { return currentIndex_; }
    // The file being added or loaded, or empty.
    std::string currentItem() const;

  private:
    void Work();
    // Runs the task, then tells which of its files could not be added.
    void Run(Task task);
    void Dispatch(Task task);
    void PlayFolder();
    void PlayFiles();
    void AddFolder();
    void AddFiles();
    void LoadPlaylist();

    void BeginLongTask();
    void FinishTask();
    // Scans the requested folder into found_; false when the scan was cancelled.
    bool Scan();
    // Appends the files of found_ in order, read ahead by the pool, until done or
    // cancelled.
    void AddFound();
    // Appends a batch of read rows and notes the files among them that no tagger read;
    // false when the window is closing.
    bool AppendBatch(std::vector<playlist::ReadRow>& batch);
    // Appends one file without the progress window.
    void AddOne(const std::string& path);
    // The box listing the files of the task that no tagger read, once the task is done.
    void TellRefused();
    // Records the list's state for an undo of the task, once, before its first change.
    void RecordStep();
    void ClearPlaylistAndQueue();
    void PlayFirst();
    void SetCurrent(size_t index);
    // Appends the rows of one playlist, a .qpl or another program's; false (with the
    // reason, when there is one) when it cannot be read.
    bool LoadOnePlaylist(const std::string& path, playlist::formats::SkipCounts& skipped,
                         std::string& error);
    void ShowLoadError(const std::string& path, const std::string& reason);

    FileTaskTargets targets_;
    std::unique_ptr<playlist::UiCall> ui_;
    std::unique_ptr<playlist::RowReader> reader_;
    std::thread worker_;

    mutable std::mutex mutex_;
    // Guarded by mutex_: the requests and what they carry.
    std::condition_variable wake_;
    std::array<bool, kTaskCount> requested_{};
    std::string folder_;
    std::vector<std::string> selection_;
    std::string currentItem_;

    // The worker's own while a task runs.
    std::vector<std::string> found_;
    std::string taskFolder_;
    std::vector<std::string> taskFiles_;
    playlist::RefusedFiles refused_;
    Task task_ = Task::AddFiles;  // the task running
    bool stepRecorded_ = false;

    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> scanning_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<size_t> foundCount_{0};
    std::atomic<int> currentIndex_{0};
};

}  // namespace filetasks
