/*
 * Shows the cover of the current track. OnInit builds the back buffer at the image control's size
 * and draws the first picture. A 50 ms timer then polls currentPath and looks up and redraws the
 * artwork only when the path changes. The picture is stretched into the buffer, and OnPaint copies
 * the part of the buffer that fits imageRect_. A right-click or menu-key menu offers square window
 * sizes; choosing one resizes the window and redraws the picture at once. The window's placement
 * is saved when it is destroyed.
 */
#include "windows/artwork_window.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/window_place.h"

namespace windows {

namespace {

constexpr int kTimerPeriodMs = 50;
constexpr QRgb kBlack = 0xFF000000;
const WindowPlace kDefaultPlace{"artwork", 200, 200, 300, 300};

}  // namespace

// Each entry holds a menu command id, the label shown in the menu and the window side in pixels
// used by ApplySize; the list is built once.
const std::vector<ArtworkSize>& ArtworkSizes() {
    static const std::vector<ArtworkSize> sizes = {
        {res::kCmdArtwork01, "0.1", 300},  {res::kCmdArtwork02, "0.2", 400},
        {res::kCmdArtwork04, "0.4", 600},  {res::kCmdArtwork06, "0.6", 800},
        {res::kCmdArtwork10, "1.0", 1000}, {res::kCmdArtwork12, "1.2", 1100},
        {res::kCmdArtwork14, "1.4", 1200},
    };
    return sizes;
}

ArtworkWindow::ArtworkWindow(SettingsFile& settings, ArtworkWindowOptions options)
    : settings_(settings), options_(std::move(options)) {}

ArtworkWindow::~ArtworkWindow() = default;

bool ArtworkWindow::Toggle(QPointer<ArtworkWindow>& slot, QWidget* owner, SettingsFile& settings,
                           ArtworkWindowOptions options) {
    // A live window in the slot is closed, and the slot is emptied so that the next call opens a
    // new one.
    if (slot && !slot->IsDestroyed()) {
        slot->Destroy();
        slot = nullptr;
        return false;
    }
    auto* window = new ArtworkWindow(settings, std::move(options));
    // When Create fails the slot keeps its old value and the result is false.
    if (!window->Create(res::kArtworkDialog, owner)) return false;
    slot = window;
    // The window is shown without taking focus from the owner.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    return true;
}

bool ArtworkWindow::OnInit() {
    QWidget* image = Control(res::kArtworkImage);
    if (!image) return false;
    // The control only marks the place; the window paints the picture there itself.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    sizer_.Attach(this);
    sizer_.Add(image, 0, 0, 1, 1);
    // The saved placement is restored before Layout, so the control, and the buffer made from its
    // size below, match the restored window.
    RestoreWindowPlace(*this, settings_, kDefaultPlace);
    sizer_.Layout();
    BuildMenu();
    const int storedWidth = settings_.ReadInt("quorvel", "artwork_wnd_w", kDefaultPlace.width);
    // The size whose side equals the stored width is checked; a width that matches no size leaves
    // the menu unchecked, and CheckedSize then returns 0.
    for (const ArtworkSize& size : ArtworkSizes())
        if (size.side == storedWidth) CheckSize(size.commandId);
    backBuffer_ = QImage(image->size(), QImage::Format_ARGB32_Premultiplied);
    ClearBuffer();
    // trackedPath_ is set here, so the first tick does not look up the same track again.
    trackedPath_ = options_.currentPath ? options_.currentPath() : std::string();
    DrawPicture(trackedPath_);
    SetTimer(kArtworkTimer, kTimerPeriodMs);
    return true;
}

void ArtworkWindow::BuildMenu() {
    menu_ = new QMenu(this);
    for (const ArtworkSize& size : ArtworkSizes()) {
        QAction* action = menu_->addAction(QString::fromLatin1(size.text));
        action->setData(size.commandId);
        action->setCheckable(true);
        // Menu choices go through SendCommand, so they take the same OnCommand path as any other
        // command.
        connect(action, &QAction::triggered, this,
                [this, id = size.commandId] { SendCommand(id); });
    }
}

void ArtworkWindow::CheckSize(int commandId) {
    for (QAction* action : menu_->actions())
        action->setChecked(action->data().toInt() == commandId);
}

int ArtworkWindow::CheckedSize() const {
    for (QAction* action : menu_->actions())
        if (action->isChecked()) return action->data().toInt();
    return 0;
}

QRect ArtworkWindow::ImageControlRect() const {
    QWidget* image = Control(res::kArtworkImage);
    return image ? image->geometry() : QRect();
}

void ArtworkWindow::ClearBuffer() {
    backBuffer_.fill(kBlack);
}

void ArtworkWindow::DrawPicture(const std::string& path) {
    image_.reset();
    ArtworkLookupResult found = LookupArtwork(path, options_.lookup);
    image_ = std::move(found.picture);
    // OnPaint copies only this size of the buffer.
    imageRect_ = ImageControlRect();
    DrawImage();
}

void ArtworkWindow::DrawImage() {
    if (!image_ || backBuffer_.isNull()) {
        ClearBuffer();
        return;
    }
    // The whole picture stretched onto the image's place; the aspect ratio is not kept.
    QPainter painter(&backBuffer_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode replaces the buffer's pixels outright instead of blending over the previous
    // picture.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), imageRect_.size()), image_->image());
}

void ArtworkWindow::OnTimer(int id) {
    if (id != kArtworkTimer) return;
    std::string current = options_.currentPath ? options_.currentPath() : std::string();
    // Clearing trackedPath_ means the same track is looked up afresh when it comes back after a
    // gap.
    if (current.empty()) {
        image_.reset();
        trackedPath_.clear();
        ClearBuffer();
    } else if (current != trackedPath_) {
        trackedPath_ = std::move(current);
        DrawPicture(trackedPath_);
    }
    // The window repaints on every tick, whether or not anything changed.
    update();
}

void ArtworkWindow::OnPaint(QPainter& painter) {
    const QRect target = ImageControlRect();
    // A buffer larger than imageRect_ shows only its top-left part.
    const QRect part(QPoint(0, 0), imageRect_.size());
    painter.drawImage(target.topLeft(), backBuffer_, part);
}

void ArtworkWindow::OnSize(kit::SizeKind kind) {
    if (kind == kit::SizeKind::Minimized) return;
    sizer_.Layout();
    // The kept picture is drawn again at the new size at once, as a size from the menu is:
    // a buffer kept at the old size until the next track would crop the cover or leave a
    // band of the window unpainted.
    const QSize size = ImageControlRect().size();
    // Nothing is redone before OnInit has made a buffer, for an empty size, or when the size has
    // not changed.
    if (backBuffer_.isNull() || size.isEmpty() || size == backBuffer_.size()) return;
    backBuffer_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    ClearBuffer();
    imageRect_ = ImageControlRect();
    DrawImage();
    update();
}

void ArtworkWindow::OnCommand(int id) {
    if (id == res::kCmdCancel) return Destroy();
    for (const ArtworkSize& size : ArtworkSizes())
        if (size.commandId == id) return ApplySize(size);
}

void ArtworkWindow::ApplySize(const ArtworkSize& size) {
    CheckSize(size.commandId);
    // Example: "0.4" makes the window 600 x 600 and the buffer 600 x 600, while imageRect_ takes
    // the control's size after Layout.
    resize(size.side, size.side);
    sizer_.Layout();
    backBuffer_ = QImage(size.side, size.side, QImage::Format_ARGB32_Premultiplied);
    ClearBuffer();
    imageRect_ = ImageControlRect();
    DrawImage();
    update();
}

void ArtworkWindow::ShowMenu(QPoint globalPos) {
    menu_->popup(globalPos);
}

void ArtworkWindow::OnMouse(const kit::MouseInput& input) {
    // The menu opens on release of the right button only, at the cursor.
    if (input.action == kit::MouseAction::Release && input.button == Qt::RightButton)
        ShowMenu(mapToGlobal(input.pos));
}

void ArtworkWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The right button is handled at its release; this is the keyboard's menu key.
    if (event->reason() == QContextMenuEvent::Keyboard) ShowMenu(mapToGlobal(QPoint(0, 0)));
}

void ArtworkWindow::keyPressEvent(QKeyEvent* event) {
    // Escape takes the same path as the cancel command, which destroys the window.
    if (event->key() == Qt::Key_Escape) return SendCommand(res::kCmdCancel);
    kit::Dialog::keyPressEvent(event);
}

void ArtworkWindow::OnDestroy() {
    trackedPath_.clear();
    KillTimer(kArtworkTimer);
    // The placement is written while the window still has its geometry; onClosed runs last, after
    // the timer is stopped and the picture is released.
    settings_.WriteEntries(WindowPlaceEntries(*this, kDefaultPlace));
    backBuffer_ = QImage();
    image_.reset();
    if (options_.onClosed) options_.onClosed();
}

}  // namespace windows
