// Writes zip archives (minizip), for the theme's build step and for tests that make their
// own theme archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace themes {

struct ZipEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool compressed = true;  // deflated; false stores the bytes as they are
};

// Writes `entries` in order to a new archive at `path` (replacing any file there); entries
// carry a fixed date so that the same input gives the same archive. False on any failure.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace themes
