// Pictures made by the tests: JPEG (libjpeg) and PNG (Qt) bytes of one colour, and
// damaged forms of them.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace track_windows_test {

using Bytes = std::vector<uint8_t>;

struct JpegParams {
    int width = 64;
    int height = 48;
    uint32_t rgb = 0xFF0000;  // every pixel
    bool progressive = false;
    bool gray = false;
    int quality = 90;
};

Bytes MakeJpeg(const JpegParams& params);
Bytes MakePng(int width, int height, uint32_t argb);
// A PNG signature, a header claiming `width` x `height` RGBA pixels, and the end chunk.
Bytes PngClaimingSize(uint32_t width, uint32_t height);

// The same picture with its frame header claiming `width` x `height` pixels.
Bytes WithClaimedSize(Bytes jpeg, uint16_t width, uint16_t height);

bool WriteFile(const std::string& path, const Bytes& bytes);

// True when `image`'s pixel (x, y) is within `tolerance` of `rgb` in every channel.
bool Near(const QImage& image, int x, int y, uint32_t rgb, int tolerance = 12);

}  // namespace track_windows_test
