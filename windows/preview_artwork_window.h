// The preview window: a scrollable grid of 200 x 200 thumbnails, one for each selected
// playlist row that has a cover, filled in by a loader thread while the title reads
// "Preview artwork | Loading...". Clicking a thumbnail plays its row. The window closes as
// soon as it loses the keyboard focus.
//
// Threads: the window lives on the UI thread. The loader thread finds and scales the
// pictures and queues the finished thumbnails; the UI thread turns them into tiles. Closing
// stops and joins the loader before anything it uses is freed.
#pragma once

#include <QImage>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/dialog.h"
#include "kit/vwnd.h"
#include "windows/artwork_lookup.h"
#include "windows/artwork_tile.h"

class QScrollBar;
class SettingsFile;

namespace windows {

struct PreviewArtworkOptions {
    // minSide is raised to the tile side: thumbnails need no more.
    ArtworkLookupOptions lookup;
    // Plays playlist row `row` (PlayTrack(row, true) under the PlayerLock).
    std::function<void(int row)> playRow;
};

inline constexpr int kPreviewTimer = 1510;  // 50 ms: new tiles, title, focus check

// Where the tiles go in a root `width` pixels wide: the first at (20, 20), each next 220
// pixels to the right, a new row 220 pixels lower when the next tile would pass the right
// edge (and the row holds a tile already). `contentHeight` gets the last row's top + 180.
std::vector<QPoint> LayoutTiles(size_t count, int width, int* contentHeight);

class PreviewArtworkWindow : public kit::Dialog {
    Q_OBJECT
  public:
    PreviewArtworkWindow(SettingsFile& settings, std::vector<std::string> paths,
                         std::vector<int> rows, PreviewArtworkOptions options);
    ~PreviewArtworkWindow() override;

    // The Preview artwork command: nothing for an empty selection; when `slot` holds an
    // open window it gets the focus and the lists are dropped; otherwise a new window
    // owned by `owner` shows them. `rows` holds the playlist row of each path.
    static PreviewArtworkWindow* Open(QPointer<PreviewArtworkWindow>& slot, QWidget* owner,
                                      SettingsFile& settings, std::vector<std::string> paths,
                                      std::vector<int> rows, PreviewArtworkOptions options = {});

    // For tests and the benchmark.
    size_t TileCount() const { return tiles_.size(); }
    const ArtworkTile& Tile(size_t i) const { return *tiles_[i]; }
    bool AllProcessed() const;
    int ScrollPosition() const;
    int ContentHeight() const { return contentHeight_; }
    kit::VirtualWindow& root() { return root_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnSize(kit::SizeKind kind) override;
    void OnPaint(QPainter& painter) override;
    void OnMouse(const kit::MouseInput& input) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Thumbnail {
        QImage image;
        std::string caption;
        int row;
    };

    void LoaderMain();
    void StopLoader();
    void AdoptThumbnails();
    void Relayout();
    void ScrollTo(int position);
    int ScrollMaximum() const;

    SettingsFile& settings_;
    PreviewArtworkOptions options_;
    const size_t total_;
    std::string title_;
    bool wasActive_ = false;  // the window closes when it loses a focus it had
    QScrollBar* scroll_ = nullptr;
    int contentHeight_ = 0;

    kit::VirtualWindow root_;
    kit::VirtualWindowPainter painter_;
    std::vector<std::unique_ptr<ArtworkTile>> tiles_;

    // Guarded by lock_: the lists, the next path to look at and the finished thumbnails.
    std::mutex lock_;
    std::vector<std::string> paths_;
    std::vector<int> rows_;
    size_t nextPath_ = 0;
    std::vector<Thumbnail> finished_;

    std::atomic<size_t> processed_{0};  // paths whose lookup has ended
    std::condition_variable wake_;      // with lock_: ends the loader's pause at once
    std::atomic<bool> stop_{false};
    std::thread loader_;
};

}  // namespace windows
