// "Scan ReplayGain" on the playlist's context menu, and the loudness cache it fills: the
// main window makes one at start (the cache file is read then), hands its lookup to the
// Player and lets it attach itself to the playlist panel.
//
// Threads: UI thread, except the lookup (any thread).
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "playback/replay_gain.h"

class QWidget;

namespace playlist {
class PlaylistView;
}

namespace replaygain {

class GainCache;
class GainScan;
class ScanProgressWindow;

class ScanCommand {
  public:
    // Reads the cache file in `settingsFolder` (ending in "/").
    explicit ScanCommand(const std::string& settingsFolder);
    // Cancels a running scan and waits for its worker.
    ~ScanCommand();
    ScanCommand(const ScanCommand&) = delete;
    ScanCommand& operator=(const ScanCommand&) = delete;

    // Tags first, then the cache. Keeps the cache alive on its own.
    playback::GainLookup Lookup() const;
    // Makes the context menu's item scan the view's selected rows, with the progress window
    // and the final report owned by `owner`. Both must outlive this object or Stop.
    void Attach(playlist::PlaylistView& view, QWidget* owner);
    // Scans the selected rows; while a scan runs, its window is brought forward instead.
    void Run();
    // Cancels a running scan, waits for it and closes its window (main window shutdown).
    void Stop();

    bool busy() const;

  private:
    void Finished();

    std::shared_ptr<GainCache> cache_;
    std::unique_ptr<GainScan> scan_;
    QPointer<ScanProgressWindow> window_;
    playlist::PlaylistView* view_ = nullptr;
    QPointer<QWidget> owner_;
};

}  // namespace replaygain
