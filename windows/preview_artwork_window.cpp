/*
 * Shows a scrollable grid of thumbnail tiles for a list of files, filled in while a low-priority
 * loader thread looks up and scales each file's picture. The loader walks the paths under lock_,
 * queues finished thumbnails in finished_, and counts each ended lookup in processed_. A 50 ms
 * timer on the UI thread moves that queue into ArtworkTile children of root_. Painting calls
 * Relayout, so a scroll, which only asks for a repaint, shifts every tile by the scroll bar's
 * value. OnDestroy must stop the loader before the lists and tiles it shares are cleared.
 */
#include "windows/preview_artwork_window.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <chrono>

#include "kit/thread_priority.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/window_place.h"

namespace windows {

namespace {

constexpr char kTitle[] = "Preview artwork";
constexpr int kTimerPeriodMs = 50;
// After each thumbnail, or each file with a reader but no usable picture, the loader waits this
// long unless it is woken to stop.
constexpr auto kLoaderPause = std::chrono::milliseconds(10);
constexpr int kMargin = 20;
constexpr int kStep = 220;  // tile side and gap
// Content height is the last row's top plus this; with no tiles the content is this tall alone.
constexpr int kContentFoot = 180;
// The scroll page: PageUp, PageDown and the wheel scale from it, and the scroll range ends this
// far above the content's foot.
constexpr int kPage = 200;
constexpr int kLineUp = 30;
constexpr int kArrowDown = 15;  // the down arrow moves half as far as the up arrow
// A wheel delta of 120 scrolls 120 / 400 of a page, which is 60 pixels.
constexpr int kWheelDivisor = 400;
const WindowPlace kDefaultPlace{"preview_artwork", 50, 50, 800, 600};

}  // namespace

// A row wraps only when the cursor is past the first column, so each row holds at least one tile
// even in a root narrower than a tile. At width 800 the x positions run 20, 240, 460. The fourth
// tile would end at 900, so it starts a new row at (20, 240), and four tiles give a content height
// of 240 + 180 = 420. Below width 460 every tile gets a row of its own.
std::vector<QPoint> LayoutTiles(size_t count, int width, int* contentHeight) {
    std::vector<QPoint> places;
    places.reserve(count);
    int x = kMargin, y = kMargin;
    for (size_t i = 0; i < count; ++i) {
        if (x + kStep > width && x > kStep) {
            x = kMargin;
            y += kStep;
        }
        places.emplace_back(x, y);
        x += kStep;
    }
    if (contentHeight) *contentHeight = count == 0 ? kContentFoot : y + kContentFoot;
    return places;
}

PreviewArtworkWindow::PreviewArtworkWindow(SettingsFile& settings, std::vector<std::string> paths,
                                           std::vector<int> rows, PreviewArtworkOptions options)
    : settings_(settings),
      options_(std::move(options)),
      total_(std::min(paths.size(), rows.size())),
      paths_(std::move(paths)),
      rows_(std::move(rows)) {
    options_.lookup.minSide = std::max(options_.lookup.minSide, kTileSide);
}

PreviewArtworkWindow::~PreviewArtworkWindow() {
    StopLoader();
    // tiles_ is declared after root_ and so is destroyed first; root_ drops its pointers to the
    // tiles here. StopLoader does nothing when OnDestroy has already joined the thread.
    root_.RemoveAllChildren();
}

PreviewArtworkWindow* PreviewArtworkWindow::Open(QPointer<PreviewArtworkWindow>& slot,
                                                 QWidget* owner, SettingsFile& settings,
                                                 std::vector<std::string> paths,
                                                 std::vector<int> rows,
                                                 PreviewArtworkOptions options) {
    // Either list empty opens nothing.
    if (paths.empty() || rows.empty()) return nullptr;
    if (slot && !slot->IsDestroyed()) {
        slot->raise();
        slot->activateWindow();
        return slot;
    }
    auto* window =
        new PreviewArtworkWindow(settings, std::move(paths), std::move(rows), std::move(options));
    // When Create fails, slot keeps its old value and nothing is shown.
    if (!window->Create(res::kPreviewArtworkDialog, owner)) return nullptr;
    slot = window;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

bool PreviewArtworkWindow::OnInit() {
    // Keeps the dialog's starting title; OnTimer compares it with kTitle so that the final title
    // is set only once.
    title_ = windowTitle().toStdString();
    setFocusPolicy(Qt::StrongFocus);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    // With no focus on the bar, the keys reach keyPressEvent.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setSingleStep(kLineUp);
    // Any change of position, from the bar, the wheel or the keys, repaints, and painting lays the
    // tiles out at the new offset.
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { update(); });
    root_.SetRealParent(this, &painter_);
    RestoreWindowPlace(*this, settings_, kDefaultPlace);
    // Starts with an empty range; Relayout sets the real one from the window's size.
    scroll_->setRange(0, 0);
    scroll_->setPageStep(height());
    scroll_->setValue(0);
    Relayout();
    // Starts the loader only once. stop_ is cleared first so that the new thread's loop runs.
    if (!loader_.joinable()) {
        stop_ = false;
        loader_ = std::thread([this] { LoaderMain(); });
    }
    SetTimer(kPreviewTimer, kTimerPeriodMs);
    return true;
}

void PreviewArtworkWindow::LoaderMain() {
    kit::LowerCurrentThreadPriority();
    // The lock is held between files, guarding nextPath_, the lists and finished_; wait_for
    // releases it during the pause.
    std::unique_lock<std::mutex> lock(lock_);
    while (!stop_) {
        // One pass ends with a thumbnail, or with a file that had a picture reader but no
        // usable picture; files without either are passed over in the same pass.
        while (!stop_ && nextPath_ < total_) {
            const std::string path = paths_[nextPath_];
            const int row = rows_[nextPath_];
            ++nextPath_;
            // Finding and decoding happen without the lock, so the window never waits.
            lock.unlock();
            ArtworkLookupResult found = LookupArtwork(path, options_.lookup);
            QImage image = found.picture ? TileImage(*found.picture) : QImage();
            // Frees the full-size picture before the lock is taken again, so that release never
            // happens under the lock.
            found.picture.reset();
            lock.lock();
            // processed_ is atomic, so AllProcessed reads it on the UI thread without the lock. It
            // counts every file, whether or not it had a picture.
            ++processed_;
            if (!image.isNull()) {
                finished_.push_back({std::move(image), TileCaption(path), row});
                break;
            }
            if (found.readerMade) break;
        }
        // The predicate returns at once when stop_ is set. StopLoader sets it under lock_ before
        // notifying, so the flag cannot be missed between the check and the wait.
        wake_.wait_for(lock, kLoaderPause, [this] { return stop_.load(); });
    }
}

void PreviewArtworkWindow::StopLoader() {
    // Does nothing when no loader runs, so both OnDestroy and the destructor can call it.
    if (!loader_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    loader_.join();
}

void PreviewArtworkWindow::AdoptThumbnails() {
    std::vector<Thumbnail> fresh;
    {
        // The loader holds the lock only for moments, but a loader thread that is not
        // scheduled while it holds it must not stop the interface: the next tick takes them.
        std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        // The swap takes the whole queue in one step and leaves finished_ empty for the loader.
        fresh.swap(finished_);
    }
    for (Thumbnail& t : fresh) {
        // The click callback reads options_.playRow when it fires, and a missing callback makes
        // the click do nothing. root_ gets a raw pointer while tiles_ owns the tile.
        auto tile = std::make_unique<ArtworkTile>(std::move(t.image), std::move(t.caption), t.row,
                                                  [this](int row) {
                                                      if (options_.playRow) options_.playRow(row);
                                                  });
        root_.AddChild(tile.get());
        tiles_.push_back(std::move(tile));
    }
    // Lays out only when something arrived, so idle ticks leave the layout alone.
    if (!fresh.empty()) Relayout();
}

void PreviewArtworkWindow::OnTimer(int id) {
    if (id != kPreviewTimer) return;
    AdoptThumbnails();
    // While files remain, each tick repaints so new tiles show. Once all are processed, the title
    // changes to kTitle one time, and later ticks stop repainting.
    if (!AllProcessed()) {
        update();
    } else if (title_ != kTitle) {
        update();
        title_ = kTitle;
        setWindowTitle(QString::fromLatin1(kTitle));
    }
    // The window closes only after it has been active once and then lost activation; a window
    // never activated stays open.
    if (isActiveWindow()) {
        wasActive_ = true;
    } else if (wasActive_) {
        Destroy();
    }
}

void PreviewArtworkWindow::changeEvent(QEvent* event) {
    kit::Dialog::changeEvent(event);
    // Catches an activation that begins and ends between two ticks, which the polling in OnTimer
    // would miss.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) wasActive_ = true;
}

bool PreviewArtworkWindow::AllProcessed() const {
    return processed_.load() >= total_;
}

int PreviewArtworkWindow::ScrollPosition() const {
    return scroll_ ? scroll_->value() : 0;
}

int PreviewArtworkWindow::ScrollMaximum() const {
    // With content 420 high the bar ranges from 0 to 220; content lower than a page gives 0.
    return std::max(0, contentHeight_ - kPage);
}

void PreviewArtworkWindow::Relayout() {
    if (!scroll_) return;
    // The bar takes the style's scroll bar width at the right edge, and the tiles are laid out in
    // the rest.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    scroll_->setGeometry(width() - barWidth, 0, barWidth, height());
    const int width = std::max(0, this->width() - barWidth);
    const std::vector<QPoint> places = LayoutTiles(tiles_.size(), width, &contentHeight_);
    // The scroll bar keeps its position inside the new range.
    {
        // Blocks valueChanged, whose update() would ask for another repaint. The scroll bar clamps
        // its value into the new range.
        const QSignalBlocker quiet(scroll_);
        scroll_->setRange(0, ScrollMaximum());
        scroll_->setPageStep(kPage);
    }
    // Read after the range change, so it is the clamped position. Each tile is drawn that many
    // pixels higher: a tile at (20, 240) with p = 100 sits at (20, 140).
    const int p = scroll_->value();
    root_.SetPosition(QRect(0, 0, width, height()));
    for (size_t i = 0; i < tiles_.size(); ++i)
        tiles_[i]->SetPosition(QRect(places[i] - QPoint(0, p), QSize(kTileSide, kTileSide)));
}

void PreviewArtworkWindow::ScrollTo(int position) {
    // Clamping keeps the keys and the wheel from moving past either end.
    scroll_->setValue(std::clamp(position, 0, ScrollMaximum()));
}

void PreviewArtworkWindow::OnPaint(QPainter& painter) {
    // Relayout on each paint keeps the tiles at the current scroll offset, and the whole window is
    // invalidated and drawn again.
    Relayout();
    painter_.Invalidate(rect());
    painter_.Paint(painter, *this, root_, 0xFF000000);
}

void PreviewArtworkWindow::OnSize(kit::SizeKind kind) {
    if (kind != kit::SizeKind::Minimized) Relayout();
}

void PreviewArtworkWindow::OnMouse(const kit::MouseInput& input) {
    switch (input.action) {
        case kit::MouseAction::Press:
            // Taking focus and activation on a click keeps the close-on-deactivation check in
            // OnTimer working.
            setFocus();
            activateWindow();
            root_.OnMouseDown(input.pos);
            break;
        case kit::MouseAction::Release:
            root_.OnMouseUp(input.pos);
            break;
        case kit::MouseAction::Move:
            root_.OnMouseMove(input.pos);
            break;
        case kit::MouseAction::Wheel: {
            // A positive delta scrolls up: a delta of 120 at position 300 gives 300 - 60 = 240.
            const double moved =
                ScrollPosition() + kPage * (-static_cast<double>(input.wheelDelta) / kWheelDivisor);
            const double clamped = std::clamp(moved, 0.0, static_cast<double>(ScrollMaximum()));
            // The value is clamped to be non-negative, so adding 0.5 before truncation rounds to
            // the nearest pixel.
            ScrollTo(static_cast<int>(clamped + 0.5));
            break;
        }
        case kit::MouseAction::DoubleClick:
            root_.OnMouseDblClick(input.pos);
            break;
    }
}

void PreviewArtworkWindow::keyPressEvent(QKeyEvent* event) {
    const int p = ScrollPosition();
    switch (event->key()) {
        case Qt::Key_Escape:
            // Escape goes through the cancel command, which OnCommand turns into Destroy.
            return SendCommand(res::kCmdCancel);
        case Qt::Key_PageUp:
            return ScrollTo(p - kPage);
        case Qt::Key_PageDown:
            return ScrollTo(p + kPage);
        case Qt::Key_Home:
            return ScrollTo(0);
        case Qt::Key_End:
            return ScrollTo(ScrollMaximum());
        case Qt::Key_Up:
            return ScrollTo(p - kLineUp);
        case Qt::Key_Down:
            return ScrollTo(p + kArrowDown);
    }
    kit::Dialog::keyPressEvent(event);
}

void PreviewArtworkWindow::OnCommand(int id) {
    if (id == res::kCmdCancel) Destroy();
}

void PreviewArtworkWindow::OnDestroy() {
    // Killing the timer first stops AdoptThumbnails from running while the loader is stopped and
    // the lists are cleared. The loader is joined before anything it reads is freed.
    KillTimer(kPreviewTimer);
    StopLoader();
    {
        std::lock_guard<std::mutex> lock(lock_);
        nextPath_ = 0;
        finished_.clear();
    }
    settings_.WriteEntries(WindowPlaceEntries(*this, kDefaultPlace));
    // root_ drops its pointers before tiles_ frees the tiles.
    root_.RemoveAllChildren();
    tiles_.clear();
    std::lock_guard<std::mutex> lock(lock_);
    paths_.clear();
    rows_.clear();
}

}  // namespace windows
