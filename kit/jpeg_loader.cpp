#include "kit/jpeg_loader.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <QImage>
#include <csetjmp>
#include <cstdio>

#include "kit/picture_file.h"

namespace kit {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to the decoding function. Everything the jump crosses lives in DecodeState, outside the
// function that calls setjmp, so nothing is skipped that needs destroying.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct ProgressGuard {
    jpeg_progress_mgr base;
    j_decompress_ptr info;
};

struct DecodeState {
    jpeg_decompress_struct info;
    ErrorManager errors;
    ProgressGuard progress;
    QImage pixels;
    bool created = false;
};

[[noreturn]] void FailDecode(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

// Warnings about corrupt data are expected from damaged files; the program prints nothing.
void IgnoreMessage(j_common_ptr) {}

// Called between passes and rows; stops a progressive picture that never ends its scans.
void WatchProgress(j_common_ptr common) {
    auto* guard = reinterpret_cast<ProgressGuard*>(common->progress);
    if (guard->info->input_scan_number > kMaxJpegScans) FailDecode(common);
}

bool LooksLikeJpegBytes(const unsigned char* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

uint64_t ScaledSide(uint32_t side, unsigned denominator) {
    return (static_cast<uint64_t>(side) + denominator - 1) / denominator;
}

// The largest reduction (1, 2, 4 or 8) that keeps both sides at least `minSide`, then
// reduced further while the result would exceed kMaxJpegPixels. 0 when even 1/8 is too
// large.
unsigned ChooseDenominator(uint32_t width, uint32_t height, int minSide) {
    unsigned denominator = 1;
    if (minSide > 0) {
        const uint64_t wanted = static_cast<uint64_t>(minSide);
        while (denominator < 8 && ScaledSide(width, denominator * 2) >= wanted &&
               ScaledSide(height, denominator * 2) >= wanted)
            denominator *= 2;
    }
    while (ScaledSide(width, denominator) * ScaledSide(height, denominator) > kMaxJpegPixels) {
        if (denominator == 8) return 0;
        denominator *= 2;
    }
    return denominator;
}

// Adobe's CMYK JPEGs store the inks inverted; libjpeg hands them over as stored.
void CmykRowToArgb(const unsigned char* cmyk, uint32_t* argb, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        argb[x] = 0xFF000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
    }
}

// Runs the whole decode into state->pixels. Only this function calls setjmp; it keeps no
// object of its own that a jump could skip.
bool Decode(DecodeState* state, const unsigned char* data, size_t size, int minSide) {
    jpeg_decompress_struct* info = &state->info;
    info->err = jpeg_std_error(&state->errors.base);
    state->errors.base.error_exit = FailDecode;
    state->errors.base.output_message = IgnoreMessage;
    if (setjmp(state->errors.jump)) return false;

    jpeg_create_decompress(info);
    state->created = true;
    // Beyond this libjpeg would need a temporary file, which it does not have: it fails.
    info->mem->max_memory_to_use = kMaxJpegWorkingBytes;
    state->progress.base.progress_monitor = WatchProgress;
    state->progress.info = info;
    info->progress = &state->progress.base;

    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    const unsigned denominator = ChooseDenominator(info->image_width, info->image_height, minSide);
    if (denominator == 0) return false;
    info->scale_num = 1;
    info->scale_denom = denominator;

    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine, QImage's ARGB32 layout;
    // the byte order is chosen to match on either endianness.
    info->out_color_space =
        cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    jpeg_start_decompress(info);

    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    if (width <= 0 || height <= 0) return false;
    // Every pixel is opaque, so the premultiplied form a Bitmap keeps is the same bytes.
    state->pixels = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (state->pixels.isNull()) return false;
    if (cmyk) state->pixels.fill(0xFF808080u);

    const bool adobeInverted = info->saw_Adobe_marker;
    while (info->output_scanline < info->output_height) {
        auto* row = reinterpret_cast<uint32_t*>(
            state->pixels.scanLine(static_cast<int>(info->output_scanline)));
        // A CMYK row has 4 bytes per pixel too, so it is decoded in place and converted.
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
        if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
        if (cmyk) {
            CmykRowToArgb(reinterpret_cast<const unsigned char*>(row), row, width, adobeInverted);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

bool LooksLikeJpeg(const void* data, size_t size) {
    return data && LooksLikeJpegBytes(static_cast<const unsigned char*>(data), size);
}

std::unique_ptr<Bitmap> LoadJpegFromMemory(const void* data, size_t size,
                                           const JpegOptions& options) {
    if (!LooksLikeJpeg(data, size)) return nullptr;
    // libjpeg takes the length as an unsigned long; larger buffers are no picture anyway.
    if (size > kMaxJpegFileBytes) return nullptr;
    auto state = std::make_unique<DecodeState>();
    const bool ok =
        Decode(state.get(), static_cast<const unsigned char*>(data), size, options.minSide);
    if (state->created) jpeg_destroy_decompress(&state->info);
    if (!ok || state->pixels.isNull()) return nullptr;
    return std::make_unique<Bitmap>(std::move(state->pixels));
}

std::unique_ptr<Bitmap> LoadJpegFile(const std::string& path, const JpegOptions& options) {
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, kMaxJpegFileBytes, bytes)) return nullptr;
    return LoadJpegFromMemory(bytes.data(), bytes.size(), options);
}

}  // namespace kit
