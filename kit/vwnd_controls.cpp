/*
 * Draws and drives the kit's controls: static text, an image-skinned push button and a horizontal
 * slider, each painting itself through OnPaint into the rectangle the tree gives it. Skin images
 * are cut to a frame or content rectangle and scaled to device pixels through ScaledImage, which
 * keeps the last result so an unchanged look is redrawn by a copy. Setters store state and request
 * a repaint. The mouse handlers keep pressed, hovered and dragging state between a press that
 * returns 1 and the release that ends the gesture.
 */
#include "kit/vwnd_controls.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Arial's lines are 2288 units high for an em of 2048; the other families the program
// names are close enough to it.
constexpr double kEmPerCellHeight = 2048.0 / 2288.0;
constexpr qreal kGrayedOpacity = 0.45;

// Draws `image` into `rect`: its ends keep their proportions (scaled with the height) and
// the span its markers mark stretches along the width.
void DrawStretched(QPainter& painter, const QRect& rect, const QImage& image,
                   const SkinExtents& e) {
    // Worked case: content 30x10 with span [10, 20) drawn into 100x20 gives scale 2, ends of 20
    // each and a middle of 60; drawn into 30 wide, the ends of 40 are squeezed by 0.75 to 15 each
    // and the middle piece, now 0, is skipped.
    const QRect& c = e.content;
    if (c.height() <= 0 || c.width() <= 0) return;
    double scale = double(rect.height()) / c.height();
    double left = e.stretchLeft * scale;
    double right = (c.width() - e.stretchRight) * scale;
    if (left + right > rect.width()) {
        double squeeze = rect.width() / (left + right);
        left *= squeeze;
        right *= squeeze;
    }
    QRectF r(rect);
    auto part = [&](double x, double w, int sx, int sw) {
        if (w <= 0 || sw <= 0) return;
        painter.drawImage(QRectF(x, r.top(), w, r.height()), image,
                          QRect(c.x() + sx, c.y(), sw, c.height()));
    };
    part(r.left(), left, 0, e.stretchLeft);
    part(r.left() + left, r.width() - left - right, e.stretchLeft, e.stretchRight - e.stretchLeft);
    part(r.left() + r.width() - right, right, e.stretchRight, c.width() - e.stretchRight);
}

QImage ImageOf(const Bitmap* bitmap) {
    return bitmap ? bitmap->image() : QImage();
}

qreal RatioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QSize DevicePixels(QSize size, qreal ratio) {
    return QSize(static_cast<int>(std::lround(size.width() * ratio)),
                 static_cast<int>(std::lround(size.height() * ratio)));
}

}  // namespace

// The returned reference is the member `scaled_`, so it stays valid only until the next Get on the
// same object. Any change of image content (cacheKey), part, size or ratio rescales.
const QImage& ScaledImage::Get(const QImage& image, const QRect& part, QSize size, qreal ratio) {
    if (image.cacheKey() == key_ && part == part_ && size == size_ && ratio == ratio_)
        return scaled_;
    key_ = image.cacheKey();
    part_ = part;
    size_ = size;
    ratio_ = ratio;
    QSize pixels = DevicePixels(size, ratio);
    // A size that rounds to no device pixels stores a null image, which drawImage then draws as
    // nothing.
    if (pixels.isEmpty()) {
        scaled_ = QImage();
        return scaled_;
    }
    scaled_ = image.copy(part).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The ratio makes the device-pixel image draw at `size` logical pixels, so it is copied one
    // pixel for one.
    scaled_.setDevicePixelRatio(ratio);
    return scaled_;
}

QFont FontForCellHeight(const char* family, int cellHeight, int weight) {
    QFont font(QString::fromUtf8(family));
    // Example: a cell height of 26 gives round(26 * 2048 / 2288) = 23 pixels; a result of 0 is
    // raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight * kEmPerCellHeight))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    return font;
}

// ---- StaticText -----------------------------------------------------------------------

void StaticText::SetText(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    // Converted once here so each paint draws the stored QString without converting the text
    // again.
    shown_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    RequestRedraw();
}

void StaticText::SetBackground(bool on, QRgb argb) {
    background_ = on;
    backgroundColor_ = argb;
    RequestRedraw();
}

void StaticText::OnPaint(QPainter& painter, const QRect& rect) {
    if (background_) painter.fillRect(rect, QColor::fromRgba(backgroundColor_));
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgba(color_));
    painter.drawText(rect, static_cast<int>(alignment_), shown_);
    painter.restore();
}

// ---- IconButton -----------------------------------------------------------------------

void IconButton::SetIcon(const ButtonSkin* skin, float alpha) {
    if (skin == skin_ && alpha == alpha_) return;
    skin_ = skin;
    alpha_ = alpha;
    RequestRedraw();
}

void IconButton::SetLabel(const std::string& text, const QFont& font, QRgb argb) {
    label_ = text;
    labelText_ = QString::fromStdString(text);
    labelFont_ = font;
    labelColor_ = argb;
    RequestRedraw();
}

void IconButton::SetGrayed(bool grayed) {
    if (grayed == grayed_) return;
    grayed_ = grayed;
    RequestRedraw();
}

void IconButton::SetHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    RequestRedraw();
}

// The press sets the state directly and repaints unconditionally. Returning 1 makes this button
// receive the moves and the release even when the mouse leaves it.
int IconButton::OnMouseDown(QPoint pt) {
    if (grayed_) return 0;
    pressed_ = true;
    hovered_ = GetPosition().contains(pt);
    RequestRedraw();
    return 1;
}

void IconButton::OnMouseMove(QPoint pt) {
    SetHovered(GetPosition().contains(pt));
}

void IconButton::OnMouseUp(QPoint pt) {
    pressed_ = false;
    // Hover is taken from the release point, so a release outside leaves the button shown normal.
    hovered_ = GetPosition().contains(pt);
    RequestRedraw();
}

void IconButton::OnMouseLeave() {
    SetHovered(false);
}

void IconButton::OnPaint(QPainter& painter, const QRect& rect) {
    QImage image = skin_ ? ImageOf(skin_->image) : QImage();
    painter.save();
    if (grayed_) painter.setOpacity(kGrayedOpacity);
    if (!image.isNull()) {
        // The frame for the state, scaled to the button.
        const SkinExtents& e = skin_->extents;
        // Integer division: a content 90 wide gives frames of 30, and the pressed frame starts 60
        // pixels into the content.
        int frames = skin_->singleFrame ? 1 : 3;
        int frameWidth = e.content.width() / frames;
        int frame = 0;
        // Pressed shows only while the mouse is still over the button; dragged off, the normal
        // frame shows. A grayed button always uses frame 0.
        if (frames == 3 && !grayed_) frame = pressed_ && hovered_ ? 2 : (hovered_ ? 1 : 0);
        QRect source(e.content.x() + frame * frameWidth, e.content.y(), frameWidth,
                     e.content.height());
        // Multiplied, so a grayed button with alpha 0.5 is drawn at 0.45 * 0.5.
        painter.setOpacity(painter.opacity() * alpha_);
        painter.drawImage(rect.topLeft(),
                          frameImage_.Get(image, source, rect.size(), RatioOf(painter)));
        if (QImage overlay = ImageOf(skin_->overlay); !overlay.isNull())
            painter.drawImage(QRectF(rect), overlay);
    } else {
        // No image: a plain face that the label can be read on.
        QColor face(pressed_ && hovered_ ? 0xFF4A4F55 : (hovered_ ? 0xFF6B7178 : 0xFF8A9098));
        painter.setPen(Qt::NoPen);
        painter.setBrush(face);
        // The half-pixel inset keeps the rounded face inside the button's rectangle.
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.setFont(labelFont_);
        painter.setPen(QColor::fromRgba(labelColor_));
        painter.drawText(rect, Qt::AlignCenter, labelText_);
    }
    painter.restore();
}

// ---- Slider ---------------------------------------------------------------------------

void Slider::SetSkin(const SliderSkin* skin) {
    skin_ = skin;
    RequestRedraw();
}

void Slider::SetRange(int minimum, int maximum, int centre) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, leaving a one-value range; the centre is not
    // clamped here but by StorePosition on a double click.
    maximum_ = std::max(minimum, maximum);
    centre_ = centre;
    // Re-clamps the stored position so a narrowed range never leaves it outside.
    position_ = GetClampedPosition();
    RequestRedraw();
}

int Slider::GetClampedPosition() const {
    return std::clamp(position_, minimum_, maximum_);
}

void Slider::SetSliderPosition(int position) {
    // While the user drags, positions set from outside are dropped so they do not fight the mouse.
    if (dragging_) return;
    StorePosition(position);
}

void Slider::StorePosition(int position) {
    position = std::clamp(position, minimum_, maximum_);
    if (position == position_) return;
    // Only the thumb's old and new places change.
    QRect before = ThumbRect();
    position_ = position;
    RequestRedraw(before);
    RequestRedraw(ThumbRect());
}

void Slider::SetGrayed(bool grayed) {
    if (grayed == grayed_) return;
    grayed_ = grayed;
    RequestRedraw();
}

// The thumb keeps its image's proportions at the slider's height: content 12x24 on a slider 16
// high gives 8. Without a thumb image it is 8, and it is never wider than the slider nor narrower
// than 1.
int Slider::ThumbWidth() const {
    int height = GetPosition().height();
    int width = 8;
    if (skin_ && skin_->thumb[kHorizontal]) {
        const QRect& c = skin_->thumbExtents[kHorizontal].content;
        if (c.height() > 0)
            width = static_cast<int>(std::lround(double(c.width()) * height / c.height()));
    }
    return std::clamp(width, 1, std::max(1, GetPosition().width()));
}

QRect Slider::ThumbRect() const {
    int thumb = ThumbWidth();
    // Example: width 108 and thumb 8 give travel 100; range 0..50 at 25 gives fraction 0.5 and a
    // thumb at x 50.
    int travel = GetPosition().width() - thumb;
    double fraction =
        maximum_ > minimum_ ? double(GetClampedPosition() - minimum_) / (maximum_ - minimum_) : 0;
    int left = static_cast<int>(std::lround(fraction * std::max(0, travel)));
    return QRect(left, 0, thumb, GetPosition().height());
}

// Inverse of ThumbRect, measured from the thumb's centre: with the numbers above, x 54 gives (54 -
// 4) / 100 = 0.5, that is 25. Points past either end clamp to the range's ends.
int Slider::PositionAt(int x) const {
    int thumb = ThumbWidth();
    int travel = GetPosition().width() - thumb;
    if (travel <= 0) return minimum_;
    double fraction = std::clamp((x - thumb / 2.0) / travel, 0.0, 1.0);
    return minimum_ + static_cast<int>(std::lround(fraction * (maximum_ - minimum_)));
}

int Slider::OnMouseDown(QPoint pt) {
    if (grayed_) return 0;
    // Points arrive in the parent's coordinates; ThumbRect is in the slider's own.
    QPoint local = pt - GetPosition().topLeft();
    QRect thumb = ThumbRect();
    if (thumb.contains(local)) {
        // Grabbing the thumb off its centre keeps that offset, so the thumb does not jump under
        // the mouse; a press elsewhere centres the thumb on the point.
        grabOffset_ = local.x() - (thumb.left() + thumb.width() / 2);
    } else {
        grabOffset_ = 0;
        StorePosition(PositionAt(local.x()));
    }
    dragging_ = true;
    return 1;
}

void Slider::OnMouseMove(QPoint pt) {
    if (!dragging_) return;
    // Subtracting the grab offset turns the mouse point back into the thumb centre that PositionAt
    // expects.
    StorePosition(PositionAt(pt.x() - GetPosition().left() - grabOffset_));
}

void Slider::FinishDrag(QPoint pt) {
    if (!dragging_) return;
    // The last move must run before `dragging_` is cleared, because OnMouseMove ignores moves when
    // not dragging.
    OnMouseMove(pt);
    dragging_ = false;
}

void Slider::OnMouseUp(QPoint pt) {
    FinishDrag(pt);
}

bool Slider::OnMouseDblClick(QPoint) {
    if (grayed_) return false;
    StorePosition(centre_);
    return true;
}

void Slider::PaintBackground(QPainter& painter, const QRect& rect, qreal ratio) {
    QImage image = skin_ ? ImageOf(skin_->background[kHorizontal]) : QImage();
    if (image.isNull()) {
        // No image: a plain track across the middle.
        QRectF track(rect.left(), rect.center().y() - 1.5, rect.width(), 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFC4C8CE));
        painter.drawRoundedRect(track, 2, 2);
        return;
    }
    QSize pixels = DevicePixels(rect.size(), ratio);
    // The stretched background is rebuilt only when the slider's device size, the ratio or the
    // skin changes; otherwise the cached image is copied.
    if (background_.size() != pixels || background_.devicePixelRatio() != ratio ||
        backgroundSkin_ != skin_) {
        background_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        background_.setDevicePixelRatio(ratio);
        background_.fill(Qt::transparent);
        backgroundSkin_ = skin_;
        // The painter is scoped to this block, so it finishes drawing into `background_` before
        // the image is copied below.
        QPainter p(&background_);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        DrawStretched(p, QRect(QPoint(0, 0), rect.size()), image,
                      skin_->backgroundExtents[kHorizontal]);
    }
    painter.drawImage(rect.topLeft(), background_);
}

void Slider::OnPaint(QPainter& painter, const QRect& rect) {
    painter.save();
    if (grayed_) painter.setOpacity(kGrayedOpacity);
    const qreal ratio = RatioOf(painter);
    PaintBackground(painter, rect, ratio);
    // ThumbRect is in slider coordinates; translating by `rect`'s corner puts it in the painter's.
    QRect thumb = ThumbRect().translated(rect.topLeft());
    QImage image = skin_ ? ImageOf(skin_->thumb[kHorizontal]) : QImage();
    if (!image.isNull()) {
        painter.drawImage(
            thumb.topLeft(),
            thumbImage_.Get(image, skin_->thumbExtents[kHorizontal].content, thumb.size(), ratio));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF5F6368));
        painter.drawRoundedRect(QRectF(thumb).adjusted(0, 5, 0, -5), 3, 3);
    }
    painter.restore();
}

}  // namespace kit
