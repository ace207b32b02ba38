#include "kit/vwnd_skin.h"

namespace kit {

namespace {

// The first and one past the last marked pixel along the top row (horizontal) or the left
// column, in content coordinates; the whole length when none is marked.
void ReadSpan(const Bitmap& image, bool horizontal, int length, int& begin, int& end) {
    begin = -1;
    end = -1;
    for (int i = 1; i <= length; ++i) {
        uint32_t p = horizontal ? image.Pixel(i, 0) : image.Pixel(0, i);
        if (p != kSkinMarkerColor) continue;
        if (begin < 0) begin = i - 1;
        end = i;
    }
    if (begin < 0) {
        begin = 0;
        end = length;
    }
}

}  // namespace

SkinExtents ReadSkinExtents(const Bitmap& image) {
    SkinExtents e;
    int w = image.width();
    int h = image.height();
    bool marked = w >= 2 && h >= 2 && image.Pixel(0, 0) == kSkinMarkerColor;
    if (!marked) {
        e.content = QRect(0, 0, w, h);
        e.stretchRight = w;
        e.stretchBottom = h;
        return e;
    }
    e.content = QRect(1, 1, w - 1, h - 1);
    ReadSpan(image, true, w - 1, e.stretchLeft, e.stretchRight);
    ReadSpan(image, false, h - 1, e.stretchTop, e.stretchBottom);
    return e;
}

void PrepareButtonSkin(ButtonSkin& skin) {
    skin.extents = skin.image ? ReadSkinExtents(*skin.image) : SkinExtents{};
}

void PrepareSliderSkin(SliderSkin& skin) {
    for (int o : {kHorizontal, kVertical}) {
        skin.backgroundExtents[o] =
            skin.background[o] ? ReadSkinExtents(*skin.background[o]) : SkinExtents{};
        skin.thumbExtents[o] = skin.thumb[o] ? ReadSkinExtents(*skin.thumb[o]) : SkinExtents{};
    }
}

}  // namespace kit
