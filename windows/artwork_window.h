// The artwork window: the cover of the track that is playing, following track changes. The
// View artwork command toggles it; its context menu sets its size in steps named by
// megapixels.
//
// Threads: UI thread only. The current path is read through a callback that takes the
// PlayerLock for one copy.
#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "kit/bitmap.h"
#include "kit/dialog.h"
#include "kit/window_sizer.h"
#include "windows/artwork_lookup.h"

class QMenu;
class SettingsFile;

namespace windows {

struct ArtworkWindowOptions {
    // The Player's current path, empty when none. Required.
    std::function<std::string()> currentPath;
    // Called when the window closes, however it closes (the menu's check mark goes).
    std::function<void()> onClosed;
    ArtworkLookupOptions lookup;
};

inline constexpr int kArtworkTimer = 400;  // 50 ms: follows the Player's current path

// One item of the size menu: its command and the window side it sets.
struct ArtworkSize {
    int commandId;
    const char* text;
    int side;
};
const std::vector<ArtworkSize>& ArtworkSizes();

class ArtworkWindow : public kit::Dialog {
    Q_OBJECT
  public:
    ArtworkWindow(SettingsFile& settings, ArtworkWindowOptions options);
    ~ArtworkWindow() override;

    // The View artwork command: an open window in `slot` is closed; otherwise a new one,
    // owned by `owner`, is shown without taking the focus. Returns true when the window is
    // open afterwards.
    static bool Toggle(QPointer<ArtworkWindow>& slot, QWidget* owner, SettingsFile& settings,
                       ArtworkWindowOptions options);

    // What the window shows, for tests.
    const QImage& backBuffer() const { return backBuffer_; }
    const std::string& trackedPath() const { return trackedPath_; }
    bool hasImage() const { return image_ != nullptr; }
    QMenu* menu() const { return menu_; }
    // The command of the checked size item, 0 when none.
    int CheckedSize() const;
    void ShowMenu(QPoint globalPos);

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnSize(kit::SizeKind kind) override;
    void OnPaint(QPainter& painter) override;
    void OnMouse(const kit::MouseInput& input) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildMenu();
    void CheckSize(int commandId);
    void DrawPicture(const std::string& path);
    void DrawImage();
    void ClearBuffer();
    void ApplySize(const ArtworkSize& size);
    QRect ImageControlRect() const;

    SettingsFile& settings_;
    ArtworkWindowOptions options_;
    kit::WindowSizer sizer_;
    QMenu* menu_ = nullptr;
    QImage backBuffer_;
    std::unique_ptr<kit::Bitmap> image_;
    QRect imageRect_;
    std::string trackedPath_;
};

}  // namespace windows
