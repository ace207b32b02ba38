#include "kit/png_loader.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace kit {

namespace {

constexpr size_t kSignatureBytes = 8;

// Frees libpng's state of one read, whatever happened to it.
class PngRead {
  public:
    PngRead() {
        std::memset(&image_, 0, sizeof(image_));
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngRead() { png_image_free(&image_); }
    png_image& image() { return image_; }

  private:
    png_image image_;
};

}  // namespace

std::unique_ptr<Bitmap> LoadPngFromMemory(const void* data, size_t size) {
    if (!data || size < kSignatureBytes) return nullptr;
    if (png_sig_cmp(static_cast<png_const_bytep>(data), 0, kSignatureBytes) != 0) return nullptr;

    PngRead read;
    png_image& image = read.image();
    // The simplified reader reports every libpng error as a false result.
    if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide ||
        image.height > kMaxPngSide ||
        static_cast<uint64_t>(image.width) * image.height > kMaxPngPixels)
        return nullptr;

    // Straight BGRA bytes are 0xAARRGGBB words on a little-endian machine; QImage's ARGB32
    // is defined on words, so the byte order is chosen to match it on either endianness.
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage pixels(static_cast<int>(image.width), static_cast<int>(image.height),
                  QImage::Format_ARGB32);
    if (pixels.isNull()) return nullptr;
    if (!png_image_finish_read(&image, nullptr, pixels.bits(), pixels.bytesPerLine(), nullptr))
        return nullptr;
    return std::make_unique<Bitmap>(std::move(pixels));
}

}  // namespace kit
