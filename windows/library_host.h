// The program's side of the media library: the plugin's library found and opened once the
// main window shows, told the music folders, and its changes brought to the UI thread. It
// keeps the library window's index of the tracks, made again on a worker thread once per
// generation of the database, so that the window opens on a ready index instead of reading
// 100,000 rows first.
//
// Threads: UI thread; the library's change hook arrives on its own thread and is posted; the
// index is built on a worker thread and handed over, immutable, by a queued call.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "plugin_host/plugin_api/quorvel_media_library.h"
#include "windows/library_index.h"

namespace windows {

// The library of the first record registered under a name beginning "media_library" that
// opens one; null when there is none.
quorvel::MediaLibrary* OpenPluginLibrary();

class LibraryHost : public QObject {
    Q_OBJECT
  public:
    // Owns `library` (not null) and sets its change hook.
    explicit LibraryHost(quorvel::MediaLibrary* library, QObject* parent = nullptr);
    // Turns the hook off and deletes the library (which ends its threads).
    ~LibraryHost() override;

    // The "music_paths" text; the library hears of it only when it differs from the last.
    void SetFolders(const std::string& musicPaths);
    void Rescan() { library_->rescan(); }
    bool Scanning() const { return library_->scanning() != 0; }

    // The last index built: empty until the first is ready. Holders keep theirs alive; the
    // host drops its own when a newer one comes.
    std::shared_ptr<const LibraryIndex> Current() const { return current_; }
    // True once an index was built (an empty library gives an empty one).
    bool Ready() const { return ready_; }
    // Starts building an index on the worker thread when the database moved on since the
    // last one; a build already running is followed by another if needed.
    void Update();
    // The tracks as the database holds them now, read on this thread when the generation
    // moved on (for the benchmark and tests that want no wait).
    const LibraryIndex& Index();
    // True when the current index is older than the database.
    bool Stale() const;
    quorvel::MediaLibrary& library() { return *library_; }

  signals:
    // The library committed a change or started or ended a scan.
    void changed();
    // Current() is a new index.
    void indexReady();

  private:
    static void OnChange(void* context);
    void Swap(std::shared_ptr<const LibraryIndex> index);
    void JoinWorker();

    std::unique_ptr<quorvel::MediaLibrary> library_;
    std::string folders_;
    bool foldersSent_ = false;
    std::shared_ptr<const LibraryIndex> current_ = std::make_shared<const LibraryIndex>();
    bool ready_ = false;
    std::thread worker_;
    // Counts builds started; a finished build whose number is no longer the last is dropped.
    uint64_t builds_ = 0;
    bool building_ = false;
    // A scan commits in bursts: the index is built again at most this often meanwhile.
    QTimer updateDelay_;
    // One posted notice at a time: a burst of changes wakes the UI thread once.
    std::atomic<bool> noticePending_{false};
};

}  // namespace windows
