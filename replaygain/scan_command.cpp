/*
 * Runs the playlist's "Scan ReplayGain" command. The selected rows become scan items, the GainScan
 * worker measures them into the GainCache it shares with the lookup, and a ScanProgressWindow
 * follows the scan. The window calls Finished once the worker has stopped, and Finished gives the
 * report; Stop tears the same things down without one. A new scan starts only when no scan runs
 * and no window is open.
 */
#include "replaygain/scan_command.h"

#include "kit/ui_services.h"
#include "playlist/columns.h"
#include "playlist/cue_rows.h"
#include "playlist/playlist_menus.h"
#include "playlist/playlist_view.h"
#include "replaygain/gain_cache.h"
#include "replaygain/gain_lookup.h"
#include "replaygain/gain_scan.h"
#include "replaygain/scan_progress_window.h"

namespace replaygain {
namespace {

constexpr char kTitle[] = "Scan ReplayGain";
constexpr int32_t kAlbumColumnId = 40152;  // the header menu's "Album"

// Looks up the path and album columns once, then pairs each selected row's file path with that
// row's album cell text, in the order SelectedRows gives.
std::vector<ScanItem> SelectedItems(playlist::Playlist& list) {
    const int pathColumn = playlist::ColumnByCommand(playlist::kFilePathColumnId);
    const int albumColumn = playlist::ColumnByCommand(kAlbumColumnId);
    std::vector<ScanItem> items;
    for (int row : list.SelectedRows()) {
        const auto& model = list.model();
        items.push_back({std::string(playlist::RowFilePath(model.cell(row, pathColumn))),
                         std::string(model.cell(row, albumColumn))});
    }
    return items;
}

// With 1 failed of 4 this gives "1 of 4 files could not be measured."; the singular "file" is used
// only when the total is 1.
std::string Report(int measured, int failed) {
    const int total = measured + failed;
    return std::to_string(failed) + " of " + std::to_string(total) +
           (total == 1 ? " file" : " files") + " could not be measured.";
}

}  // namespace

// cache_ is declared before scan_, so it is already built when the scan is given its share of it.
ScanCommand::ScanCommand(const std::string& settingsFolder)
    : cache_(std::make_shared<GainCache>(settingsFolder + kCacheFileName)),
      scan_(std::make_unique<GainScan>(cache_)) {
    // A file that cannot be read is kept as it is; the lookups then find nothing in it.
    cache_->Load();
}

ScanCommand::~ScanCommand() {
    Stop();
}

playback::GainLookup ScanCommand::Lookup() const {
    return MakeGainLookup(cache_);
}

void ScanCommand::Attach(playlist::PlaylistView& view, QWidget* owner) {
    view_ = &view;
    owner_ = owner;
    view.SetCommandHandler(playlist::kMenuScanReplayGain, [this] { Run(); });
}

bool ScanCommand::busy() const {
    // Until its window has told how the scan ended, not only while the worker runs.
    return scan_->busy() || !window_.isNull();
}

void ScanCommand::Run() {
    if (window_) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    if (!view_ || scan_->busy()) return;
    std::vector<ScanItem> items = SelectedItems(view_->playlist());
    if (items.empty() || !scan_->Start(std::move(items))) return;
    // From here on Start has launched the worker, so each path must end with the scan stopped:
    // either the window takes over, or the lines below cancel and wait.
    auto* window = new ScanProgressWindow(*scan_, [this] { Finished(); });
    if (window->Open(owner_)) {
        window_ = window;
        return;
    }
    // Without its window nobody could follow or cancel the scan, nor hear how it ended.
    delete window;
    scan_->Cancel();
    scan_->Wait();
}

void ScanCommand::Finished() {
    // Waiting first makes the counts final. A cancelled scan gets no report, and a failed save is
    // reported only when no file failed.
    scan_->Wait();
    window_ = nullptr;
    if (scan_->cancelled()) return;
    if (scan_->failedCount() > 0)
        kit::Ui().MessageBox(owner_, kTitle, Report(scan_->measuredCount(), scan_->failedCount()));
    else if (!scan_->saved())
        kit::Ui().MessageBox(owner_, kTitle, "The results could not be saved.");
}

void ScanCommand::Stop() {
    scan_->Cancel();
    scan_->Wait();
    // Destroying the window from here skips its timer, so Finished is not called and no report
    // appears at shutdown.
    if (window_) window_->Destroy();
    window_ = nullptr;
}

}  // namespace replaygain
