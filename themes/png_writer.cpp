/*
 * Encodes a QImage as PNG bytes with libpng's simplified writer. The image is first converted to
 * 32-bit ARGB. A call with a null buffer only reports the needed size, and a second call writes
 * into a buffer of that size, which is then trimmed to the written length. Any failure returns an
 * empty vector, which the theme build reports as an error.
 */
#include "themes/png_writer.h"

#include <png.h>

#include <cstring>

namespace themes {

std::vector<uint8_t> EncodePng(const QImage& image) {
    // Converting to one fixed layout lets a single PNG byte format describe every input image,
    // whatever its original pixel format.
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) return {};
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(argb.width());
    png.height = static_cast<png_uint_32>(argb.height());
    // 0xAARRGGBB words are B, G, R, A bytes on a little-endian machine.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, argb.constBits(), argb.bytesPerLine(),
                                   nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, argb.constBits(),
                                   argb.bytesPerLine(), nullptr))
        return {};
    // The second call stores the actual length in `size`, so the vector is cut to exactly the
    // encoded bytes.
    bytes.resize(size);
    return bytes;
}

}  // namespace themes
