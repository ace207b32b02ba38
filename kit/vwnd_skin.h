// Skins of the virtual-window controls: the images an icon button or a slider draws, and
// what the preparation reads from them.
//
// Image conventions:
// - A button image holds three frames of equal width side by side, left to right: normal,
//   mouse over, pressed (or one frame when the skin says so). The frame is scaled to the
//   button's rectangle.
// - A slider background is stretched along the slider; the thumb is drawn at the position.
// - An image whose top-left pixel is opaque magenta (0xFFFF00FF) carries markers: its top
//   row and left column are not drawn, and the magenta pixels in them mark the span that
//   stretches horizontally (top row) and vertically (left column); the rest keeps its
//   proportions. An image without markers is used whole and stretches evenly.
//
// Skins do not own their bitmaps. Threads: user-interface thread.
#pragma once

#include <QRect>
#include <cstdint>

#include "kit/bitmap.h"

namespace kit {

inline constexpr uint32_t kSkinMarkerColor = 0xFFFF00FF;

// What the markers of one image say, in the image's pixels.
struct SkinExtents {
    QRect content;  // the drawn part: the whole image, or all but the marker row and column
    // The stretching span [begin, end) inside `content` (content coordinates). Without
    // markers it is the whole content.
    int stretchLeft = 0, stretchRight = 0;
    int stretchTop = 0, stretchBottom = 0;
};

// Reads the markers of `image` (see above).
SkinExtents ReadSkinExtents(const Bitmap& image);

struct ButtonSkin {
    const Bitmap* image = nullptr;
    const Bitmap* overlay = nullptr;  // drawn over the frame when set
    bool singleFrame = false;         // the image is one frame, not three
    SkinExtents extents;              // filled by PrepareButtonSkin
};
void PrepareButtonSkin(ButtonSkin& skin);

enum SliderOrientation { kHorizontal = 0, kVertical = 1 };

struct SliderSkin {
    const Bitmap* background[2] = {nullptr, nullptr};  // by SliderOrientation
    const Bitmap* thumb[2] = {nullptr, nullptr};
    SkinExtents backgroundExtents[2];  // filled by PrepareSliderSkin
    SkinExtents thumbExtents[2];
};
void PrepareSliderSkin(SliderSkin& skin);

}  // namespace kit
