// Cover pictures from files and from memory, whatever their name or their tag claims: the
// first bytes decide whether the JPEG or the PNG decoder reads them.
//
// Threads: any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/bitmap.h"
#include "kit/jpeg_loader.h"

namespace kit {

// Reads the whole file at `path` (UTF-8) into `bytes`. False when it is not a regular file
// (a pipe or a device is never waited for), is empty or larger than `maxBytes`, or cannot
// be read.
bool ReadPictureFile(const std::string& path, uint64_t maxBytes, std::vector<unsigned char>& bytes);

// The picture in `data`: JPEG bytes through LoadJpegFromMemory (with `options`), PNG bytes
// through LoadPngFromMemory, anything else null.
std::unique_ptr<Bitmap> LoadPictureFromMemory(const void* data, size_t size,
                                              const JpegOptions& options = {});
// The same for a file; null when ReadPictureFile fails.
std::unique_ptr<Bitmap> LoadPictureFile(const std::string& path, const JpegOptions& options = {});

}  // namespace kit
