#include <gtest/gtest.h>

#include <QPainter>

#include "kit/png_loader.h"
#include "kit/vwnd_controls.h"
#include "tests/unit/skin/skin_test_support.h"

namespace skin_test {
namespace {

// The default art is drawn at twice the strip's size: on a 200 % screen a button shows its
// image pixel for pixel, with nothing filtered away.
TEST(IconButtonPainting, AtTwiceTheDevicePixelsTheImageIsCopiedPixelForPixel) {
    EnsureApp();
    std::vector<uint8_t> png;
    for (const themes::ThemeImage& art : themes::DrawThemeImages())
        if (art.name == "next.png") png = themes::EncodePng(art.image);
    std::unique_ptr<kit::Bitmap> image = kit::LoadPngFromMemory(png.data(), png.size());
    ASSERT_NE(image, nullptr);
    kit::ButtonSkin skin;
    skin.image = image.get();
    kit::PrepareButtonSkin(skin);

    kit::IconButton button;
    button.SetPosition(QRect(0, 0, 31, 35));
    button.SetIcon(&skin);
    QImage canvas(62, 70, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        button.PaintTree(painter, QPoint(0, 0), QRect(0, 0, 31, 35));
    }
    QImage normalFrame = image->image().copy(0, 0, 62, 70);
    canvas.setDevicePixelRatio(1.0);
    EXPECT_EQ(canvas, normalFrame);

    // At 100 % the same frame is halved smoothly: the glyph is still there, a little softer.
    QImage small(31, 35, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        button.PaintTree(painter, QPoint(0, 0), QRect(0, 0, 31, 35));
    }
    EXPECT_GT(qAlpha(small.pixel(15, 17)), 0);  // the glyph's middle
    EXPECT_EQ(qAlpha(small.pixel(1, 1)), 0);    // the frame's transparent corner
}

}  // namespace
}  // namespace skin_test
