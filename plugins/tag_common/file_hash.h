// SHA-1 of a whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tags {

// 40 lower-case hex digits, or "" when the file is not a regular file with content or
// cannot be read to its end. Reads in blocks of 1 MiB so that large files cost little
// memory.
std::string Sha1OfFile(const std::string& path);

// What tells that a path still names the same, unchanged file: a hash taken from bytes
// read earlier holds only while the stamp is the same.
struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of an open file, or of the regular file at a path; a size of -1 when there is
// none (not a regular file, or it cannot be looked at).
FileStamp StampOf(int descriptor);
FileStamp StampOf(const std::string& path);

// The same of `size` bytes in memory: a reader that holds a whole short file hashes it
// without reading it again. "" when `size` is 0 or the digest fails.
std::string Sha1OfBytes(const void* bytes, std::size_t size);

}  // namespace tags
