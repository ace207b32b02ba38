// Encodes images as PNG files in memory (libpng), for the theme's build step and for tests
// that make their own theme archives.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace themes {

// The PNG bytes of `image` (any format; written as 8-bit RGBA), or empty on failure.
std::vector<uint8_t> EncodePng(const QImage& image);

}  // namespace themes
