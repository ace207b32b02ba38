// Decodes PNG images held in memory into 32-bit bitmaps (libpng).
//
// Threads: any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kit/bitmap.h"

namespace kit {

// Images larger than this are refused before any pixel memory is taken: a skin image is a
// few hundred pixels, and a damaged header may claim billions.
inline constexpr uint32_t kMaxPngSide = 8192;
inline constexpr uint64_t kMaxPngPixels = 4096ull * 4096ull;

// The decoded image, or null when `data` does not start with the PNG signature, does not
// decode, or claims a size beyond the limits above. Never throws.
std::unique_ptr<Bitmap> LoadPngFromMemory(const void* data, size_t size);

}  // namespace kit
