#include "windows/artwork_tile.h"

#include <QPainter>

#include "kit/vwnd_controls.h"

namespace windows {

namespace {

constexpr size_t kCaptionLimit = 42;
constexpr size_t kCaptionCut = 38;
constexpr int kCaptionTop = 188;  // the caption band runs from here to the tile's foot
constexpr QRgb kCaptionText = 0xC0C0C0C0;
constexpr QRgb kCaptionBackground = 0xC0080808;
// The blur: the picture reduced this many times and smoothly enlarged again.
constexpr int kBlurFactor = 8;

bool ContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

QImage TileImage(const kit::Bitmap& picture) {
    return picture.image().scaled(kTileSide, kTileSide, Qt::IgnoreAspectRatio,
                                  Qt::FastTransformation);
}

std::string TileCaption(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (name.size() <= kCaptionLimit) return name;
    size_t cut = kCaptionCut;
    while (cut > 0 && ContinuationByte(name[cut])) --cut;
    return name.substr(0, cut) + "...";
}

QString FitCaption(const std::string& caption, const QFont& font, int width) {
    static const QString dots = QStringLiteral("...");
    const QFontMetrics metrics(font);
    QString text = QString::fromStdString(caption);
    if (metrics.horizontalAdvance(text) <= width) return text;
    // Cut further than the 38 bytes where wide letters need it, so that the dots show:
    // a caption clipped at the tile's edge would not say that it was cut.
    if (text.endsWith(dots)) text.chop(dots.size());
    while (!text.isEmpty() && metrics.horizontalAdvance(text + dots) > width) {
        text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
    }
    return text + dots;
}

ArtworkTile::ArtworkTile(QImage image, std::string caption, int row,
                         std::function<void(int)> onClick)
    : image_(std::move(image)),
      caption_(std::move(caption)),
      font_(kit::FontForCellHeight("Arial", 12, 400)),
      row_(row),
      onClick_(std::move(onClick)) {
    shownCaption_ = FitCaption(caption_, font_, kTileSide);
}

int ArtworkTile::OnMouseDown(QPoint) {
    pressed_ = true;
    RequestRedraw();
    return 1;
}

void ArtworkTile::OnMouseUp(QPoint) {
    if (!pressed_) return;
    pressed_ = false;
    RequestRedraw();
    // Wherever the cursor is now: the press chose the tile.
    if (onClick_) onClick_(row_);
}

const QImage& ArtworkTile::Blurred() {
    if (blurred_.isNull() && !image_.isNull()) {
        QImage small = image_.scaled(kTileSide / kBlurFactor, kTileSide / kBlurFactor,
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        blurred_ = small.scaled(image_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return blurred_;
}

void ArtworkTile::OnPaint(QPainter& painter, const QRect& rect) {
    painter.drawImage(rect.topLeft(), image_);
    if (pressed_) painter.drawImage(rect.topLeft(), Blurred());
    const QRect band(rect.left(), rect.top() + kCaptionTop, rect.width(),
                     rect.height() - kCaptionTop);
    if (band.height() <= 0) return;
    painter.fillRect(band, QColor::fromRgba(kCaptionBackground));
    painter.setFont(font_);
    painter.setPen(QColor::fromRgba(kCaptionText));
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownCaption_);
}

}  // namespace windows
