// A 32-bit bitmap: width x height pixels, each 0xAARRGGBB. Pixels are stored premultiplied
// by their alpha (what painting wants); Pixel() gives them back straight.
//
// Threads: a bitmap is used by one thread at a time.
#pragma once

#include <QImage>
#include <cstdint>

namespace kit {

class Bitmap {
  public:
    Bitmap() = default;
    // Takes `image` converted to premultiplied ARGB.
    explicit Bitmap(QImage image);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    bool isEmpty() const { return image_.isNull(); }
    // The straight 0xAARRGGBB value of pixel (x, y); 0 outside the bitmap.
    uint32_t Pixel(int x, int y) const;
    // Fills the whole bitmap with one straight colour.
    void Fill(uint32_t argb);

    const QImage& image() const { return image_; }

  private:
    QImage image_;
};

}  // namespace kit
