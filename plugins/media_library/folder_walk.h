// The walk of a music folder: the same files the program's folder scan finds (every file
// below the folder whose extension is a supported one, and the cue sheets, links to folders entered except a
// link back to a folder still open above it), with the stamp a rescan compares. Only regular
// files count (a link counts as what it points to). A name is kept as the file system's
// bytes, UTF-8 or not, as an add keeps it, so the playlist gets the very path.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "track_row.h"

namespace media_library {

struct FoundFile {
    std::string path;
    FileStamp stamp;
};

struct WalkResult {
    std::vector<FoundFile> files;      // in the order found; see SortFiles
    std::vector<std::string> folders;  // every folder entered, the walked one first
    // Folders that exist but could not be listed: what the library holds below them stays.
    std::vector<std::string> unreadable;
};

// Walks `folder` (no trailing "/" but for "/"). False, adding nothing, when `folder` itself
// cannot be listed. Stops early when `cancel` becomes true.
bool WalkFolder(const std::string& folder, WalkResult& out, const std::atomic<bool>& cancel);

// Byte order of the paths, each path once.
void SortFiles(std::vector<FoundFile>& files);

// "a/b" for "a/b/" or "a//b//"; "/" stays "/".
std::string TrimFolder(std::string folder);

// True when `path` is `folder` or below it.
bool IsUnder(const std::string& path, const std::string& folder);

}  // namespace media_library
