// One-level directory listing with UTF-8 names.
#pragma once

#include <string>
#include <vector>

namespace kit {

struct DirEntry {
    std::string name;  // UTF-8, without the folder
    bool isDirectory = false;
};

// Entries of `folder` (with or without a trailing "/") in the order the file system
// returns them, without "." and "..". False when the folder cannot be opened.
bool ScanDirectory(const std::string& folder, std::vector<DirEntry>& entries);

}  // namespace kit
