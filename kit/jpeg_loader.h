// Decodes JPEG images held in memory or in files into 32-bit bitmaps (libjpeg-turbo).
//
// Cover pictures come from anywhere: a header may claim 65,000 x 65,000 pixels, the data
// may stop half way or be garbage. The decoder never takes more than a bounded amount of
// memory or work for one picture: large pictures are reduced by the decoder's own scaling
// (1/2, 1/4 or 1/8 of each side) while they are decoded, and a picture still too large at
// 1/8, or one whose decoding needs more working memory than kMaxJpegWorkingBytes (a
// progressive picture keeps all its coefficients), is refused.
//
// Threads: any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/bitmap.h"

namespace kit {

// Largest decoded result, in pixels: 4096 x 4096 at 4 bytes each is 64 MB.
inline constexpr uint64_t kMaxJpegPixels = 4096ull * 4096ull;
// Working memory libjpeg may take for one picture besides the result.
inline constexpr long kMaxJpegWorkingBytes = 256l * 1024 * 1024;
// A progressive picture with more scans than this is refused (each scan is a full pass).
inline constexpr int kMaxJpegScans = 500;
// Files larger than this are not read as pictures.
inline constexpr uint64_t kMaxJpegFileBytes = 64ull * 1024 * 1024;

struct JpegOptions {
    // When above 0, the picture is decoded at the smallest of the decoder's scales that
    // still gives at least this many pixels on both sides (or at full size when it is
    // smaller): a thumbnail does not need the full picture.
    int minSide = 0;
};

// True when `data` starts with a JPEG start-of-image marker.
bool LooksLikeJpeg(const void* data, size_t size);

// The decoded picture (opaque, alpha 0xFF), or null when `data` is not a JPEG, its header
// is damaged, or the limits above refuse it. Data that ends early or is corrupt after the
// header gives what could be decoded, the rest grey, as every viewer shows it. Never
// throws, never prints.
std::unique_ptr<Bitmap> LoadJpegFromMemory(const void* data, size_t size,
                                           const JpegOptions& options = {});

// The same for the file at `path` (UTF-8). Null when it is not a regular file, is empty,
// larger than kMaxJpegFileBytes, or cannot be read.
std::unique_ptr<Bitmap> LoadJpegFile(const std::string& path, const JpegOptions& options = {});

}  // namespace kit
