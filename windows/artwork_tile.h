// One thumbnail of the preview window: the picture at 200 x 200 pixels with the file name
// across its foot. Pressing it marks it (the picture is drawn blurred); releasing it plays
// its playlist row.
//
// Threads: UI thread (TileImage may be made anywhere).
#pragma once

#include <QFont>
#include <QImage>
#include <functional>
#include <string>

#include "kit/bitmap.h"
#include "kit/vwnd.h"

namespace windows {

inline constexpr int kTileSide = 200;

// `picture` stretched onto kTileSide x kTileSide pixels without filtering.
QImage TileImage(const kit::Bitmap& picture);

// The caption of a tile: the file name (after the last "\" or "/"), cut to its first 38
// bytes and "..." when it is longer than 42 bytes. The cut backs off to the start of a
// character, so no character is shown broken.
std::string TileCaption(const std::string& path);

// What a tile shows of `caption` in `font`: the caption itself when it fits `width`
// pixels, otherwise as much of it as fits followed by "...".
QString FitCaption(const std::string& caption, const QFont& font, int width);

class ArtworkTile : public kit::VirtualWindow {
  public:
    ArtworkTile(QImage image, std::string caption, int row, std::function<void(int row)> onClick);

    int row() const { return row_; }
    bool pressed() const { return pressed_; }
    const std::string& caption() const { return caption_; }
    const QString& shownCaption() const { return shownCaption_; }
    const QFont& captionFont() const { return font_; }

    int OnMouseDown(QPoint pt) override;
    void OnMouseUp(QPoint pt) override;

  protected:
    void OnPaint(QPainter& painter, const QRect& rect) override;

  private:
    const QImage& Blurred();

    QImage image_;
    QImage blurred_;  // made at the first press
    std::string caption_;
    QString shownCaption_;
    QFont font_;
    int row_;
    bool pressed_ = false;
    std::function<void(int)> onClick_;
};

}  // namespace windows
