/*
 * Reads a file whole into a string in 64 KiB chunks, stopping at kTextFileLimit bytes; a read
 * error empties the text and returns false.
 */
#include "kit/text_file.h"

#include <algorithm>
#include <cstdio>

#include "kit/file_check.h"

namespace kit {

bool ReadTextFile(const std::string& path, std::string& text) {
    text.clear();
    if (!CanOpenForReading(path)) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    constexpr size_t kChunk = 1u << 16;
    // The size is a hint only: the file may change while it is read.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) text.reserve(std::min(static_cast<size_t>(size), kTextFileLimit));
        std::rewind(file);
    }
    bool ok = true;
    while (text.size() < kTextFileLimit) {
        size_t old = text.size();
        size_t want = std::min(kChunk, kTextFileLimit - old);
        text.resize(old + want);
        size_t got = std::fread(text.data() + old, 1, want, file);
        text.resize(old + got);
        // A short read means end of file or an error; ferror tells them apart, while a file longer
        // than the limit just ends the loop at the cap.
        if (got < want) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok) text.clear();
    return ok;
}

}  // namespace kit
