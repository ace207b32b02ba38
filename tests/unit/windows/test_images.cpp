/*
 * Builds picture bytes for the tests. A one-colour JPEG is encoded in memory with libpng's sibling
 * libjpeg, or a PNG is encoded through Qt. Either can then be damaged: a hand-built PNG claims any
 * size with no pixel data, and a JPEG's frame header can be patched to claim another size. The
 * bytes go to disk, and decoded results are checked pixel by pixel with a tolerance.
 */
#include "test_images.h"

#include <jpeglib.h>
#include <zlib.h>

#include <QBuffer>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace track_windows_test {

Bytes MakeJpeg(const JpegParams& params) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows `out` itself and sets `size` when compression finishes, so both
    // are read only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(params.width);
    info.image_height = static_cast<JDIMENSION>(params.height);
    info.input_components = params.gray ? 1 : 3;
    info.in_color_space = params.gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, params.quality, TRUE);
    if (params.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Every row has the same colour, so one scanline buffer is filled once and written `height`
    // times.
    std::vector<unsigned char> row(static_cast<size_t>(params.width) * info.input_components);
    for (int x = 0; x < params.width; ++x) {
        if (params.gray) {
            // Gray pictures use only the low byte of `rgb`, so the default 0xFF0000 gives 0, a
            // black picture.
            row[static_cast<size_t>(x)] = static_cast<unsigned char>(params.rgb & 0xFF);
        } else {
            // Red comes from bits 16 to 23. For 0xFF0000 the bytes are FF, 00, 00.
            row[3 * static_cast<size_t>(x)] = static_cast<unsigned char>(params.rgb >> 16);
            row[3 * static_cast<size_t>(x) + 1] = static_cast<unsigned char>(params.rgb >> 8);
            row[3 * static_cast<size_t>(x) + 2] = static_cast<unsigned char>(params.rgb);
        }
    }
    JSAMPROW rows[1] = {row.data()};
    while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed and the buffer libjpeg allocated
    // is freed.
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

Bytes MakePng(int width, int height, uint32_t argb) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(argb);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

namespace {

// Writes big-endian, as PNG needs. For example, 0x00000140 becomes 00 00 01 40.
void Put32(Bytes& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length field counts only the data, while the CRC covers the four type letters plus the data,
// which is why `body` joins them first.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

Bytes PngClaimingSize(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, width);
    Put32(header, height);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace all 0.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", header);
    // There is no IDAT chunk, so the header's size is only a claim with no pixels behind it.
    Chunk(png, "IEND", {});
    return png;
}

// Starts at 2 to skip the FF D8 start marker. `i + 8 < size` keeps every patched offset inside the
// buffer.
Bytes WithClaimedSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // The frame header: FF C0 (baseline) or FF C2 (progressive), length, precision, height,
    // width.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // Offsets from the marker are: +2..3 segment length, +4 precision, +5..6 height, +7..8
            // width, all big-endian. Only the first frame header found is patched; with none, the
            // bytes come back unchanged.
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream's state after writing is false if the file could not be opened or the write
    // failed.
    return static_cast<bool>(out);
}

bool Near(const QImage& image, int x, int y, uint32_t rgb, int tolerance) {
    // A point outside the image counts as a mismatch, not an error.
    if (!image.valid(x, y)) return false;
    const QRgb p = image.pixel(x, y);
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(qRed(p), static_cast<int>((rgb >> 16) & 0xFF)) &&
           close(qGreen(p), static_cast<int>((rgb >> 8) & 0xFF)) &&
           close(qBlue(p), static_cast<int>(rgb & 0xFF));
}

}  // namespace track_windows_test
