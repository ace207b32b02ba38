// The controls of the virtual-window kit: static text, icon button and slider. Each asks
// for a repaint of its own rectangle only when something it shows has changed, so a caller
// may set the same state as often as it likes.
//
// Threads: user-interface thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <string>
#include <string_view>

#include "kit/vwnd.h"
#include "kit/vwnd_skin.h"

namespace kit {

// The last scaling of a part of an image to a size in device pixels, kept so that a control
// whose look did not change is drawn by a plain copy instead of filtering its image again.
class ScaledImage {
  public:
    // `part` of `image` scaled smoothly to `size` logical pixels at `ratio` device pixels each.
    const QImage& Get(const QImage& image, const QRect& part, QSize size, qreal ratio);

  private:
    qint64 key_ = 0;
    QRect part_;
    QSize size_;
    qreal ratio_ = 0;
    QImage scaled_;
};

// A font given as the platform's cell height in pixels (ascent plus descent), as window
// resources give it: "Arial", 26 is a font whose lines are 26 pixels high.
QFont FontForCellHeight(const char* family, int cellHeight, int weight = 400);

class StaticText : public VirtualWindow {
  public:
    const char* GetType() const override { return "vwnd_statictext"; }

    // Repaints only when the text differs; an equal text costs a comparison, no allocation.
    void SetText(std::string_view text);
    const std::string& GetText() const { return text_; }
    void SetFont(const QFont& font) { font_ = font; }
    void SetColor(QRgb argb) { color_ = argb; }
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // Fills the rectangle with `argb` before the text; without it the parent shows through.
    void SetBackground(bool on, QRgb argb = 0xFFFFFFFF);

  protected:
    void OnPaint(QPainter& painter, const QRect& rect) override;

  private:
    std::string text_;
    QString shown_;
    QFont font_;
    QRgb color_ = 0xFF000000;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool background_ = false;
    QRgb backgroundColor_ = 0xFFFFFFFF;
};

// A push button drawn from a three-frame image (normal, mouse over, pressed). Without an
// image it draws a plain face with its label.
class IconButton : public VirtualWindow {
  public:
    const char* GetType() const override { return "vwnd_iconbutton"; }

    // The skin stays the caller's; null shows the plain face.
    void SetIcon(const ButtonSkin* skin, float alpha = 1.0f);
    const ButtonSkin* GetIcon() const { return skin_; }
    void SetLabel(const std::string& text, const QFont& font, QRgb argb);
    const std::string& GetLabel() const { return label_; }
    const QFont& GetLabelFont() const { return labelFont_; }
    QRgb GetLabelColor() const { return labelColor_; }
    void SetGrayed(bool grayed);
    bool IsGrayed() const { return grayed_; }
    bool IsPressed() const { return pressed_; }
    bool IsHovered() const { return hovered_; }

    // Press: shows the pressed frame and keeps the gesture (1); a grayed button ignores it.
    int OnMouseDown(QPoint pt) override;
    void OnMouseMove(QPoint pt) override;
    // Release: clears the pressed state. Subclasses act before calling this.
    void OnMouseUp(QPoint pt) override;
    void OnMouseLeave() override;

  protected:
    void OnPaint(QPainter& painter, const QRect& rect) override;

  private:
    void SetHovered(bool hovered);

    const ButtonSkin* skin_ = nullptr;
    float alpha_ = 1.0f;
    std::string label_;
    QString labelText_;
    QFont labelFont_;
    QRgb labelColor_ = 0xFFFFFFFF;
    bool grayed_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
    ScaledImage frameImage_;
};

// A horizontal slider: a background stretched along it and a thumb at the position.
class Slider : public VirtualWindow {
  public:
    const char* GetType() const override { return "vwnd_slider"; }

    // The skin stays the caller's; null draws a plain track and thumb.
    void SetSkin(const SliderSkin* skin);
    void SetRange(int minimum, int maximum, int centre);
    int GetMinimum() const { return minimum_; }
    int GetMaximum() const { return maximum_; }
    int GetCentre() const { return centre_; }
    // Clamped to the range; ignored while the user drags the thumb.
    void SetSliderPosition(int position);
    // The position as stored (may lie outside the range only if set so by a subclass).
    int GetSliderPosition() const { return position_; }
    // The position clamped to the range.
    int GetClampedPosition() const;
    // A grayed slider is drawn faded and ignores the mouse.
    void SetGrayed(bool grayed);
    bool GetGrayed() const { return grayed_; }
    // Set while a press on the slider drags its thumb.
    bool IsDragging() const { return dragging_; }

    // Press: the thumb jumps to the point (unless the press is on the thumb) and follows
    // the mouse until the release (1). A grayed slider ignores it (0).
    int OnMouseDown(QPoint pt) override;
    void OnMouseMove(QPoint pt) override;
    void OnMouseUp(QPoint pt) override;
    // The thumb goes to the centre value; false while grayed.
    bool OnMouseDblClick(QPoint pt) override;

    // The thumb's rectangle in the slider's own coordinates.
    QRect ThumbRect() const;

  protected:
    void OnPaint(QPainter& painter, const QRect& rect) override;
    // Ends a drag with a last move to `pt`.
    void FinishDrag(QPoint pt);

  private:
    int ThumbWidth() const;
    int PositionAt(int x) const;  // x in the slider's coordinates
    void StorePosition(int position);
    void PaintBackground(QPainter& painter, const QRect& rect, qreal ratio);

    const SliderSkin* skin_ = nullptr;
    int minimum_ = 0, maximum_ = 100, centre_ = 0, position_ = 0;
    bool grayed_ = false;
    bool dragging_ = false;
    int grabOffset_ = 0;  // from the thumb's centre to the point that holds it
    // The background as drawn for the last size (its ends kept, its middle stretched).
    QImage background_;
    const SliderSkin* backgroundSkin_ = nullptr;
    ScaledImage thumbImage_;
};

}  // namespace kit
