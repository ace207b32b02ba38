// The program's side of the media library: the plugin's library found and opened once the
// main window shows, told the music folders, and its changes brought to the UI thread. It
// keeps the library window's index of the tracks, made again once per generation of the
// database.
//
// Threads: UI thread; the library's change hook arrives on its own thread and is posted.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <string>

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

    // The tracks as the database holds them now, read again when the generation moved on.
    const LibraryIndex& Index();
    // True when Index() would read the database again.
    bool Stale() const;
    quorvel::MediaLibrary& library() { return *library_; }

  signals:
    // The library committed a change or started or ended a scan.
    void changed();

  private:
    static void OnChange(void* context);

    std::unique_ptr<quorvel::MediaLibrary> library_;
    std::string folders_;
    bool foldersSent_ = false;
    LibraryIndex index_;
    bool indexed_ = false;
    // One posted notice at a time: a burst of changes wakes the UI thread once.
    std::atomic<bool> noticePending_{false};
};

}  // namespace windows
