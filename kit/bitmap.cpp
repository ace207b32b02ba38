/*
 * Wraps a QImage kept in premultiplied form. Pixel gives colours back unpremultiplied, and a read
 * outside the image gives 0.
 */
#include "kit/bitmap.h"

namespace kit {

Bitmap::Bitmap(QImage image) : image_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

uint32_t Bitmap::Pixel(int x, int y) const {
    if (!image_.valid(x, y)) return 0;
    return image_.pixelColor(x, y).rgba();  // un-premultiplied
}

void Bitmap::Fill(uint32_t argb) {
    image_.fill(QColor::fromRgba(argb));
}

}  // namespace kit
