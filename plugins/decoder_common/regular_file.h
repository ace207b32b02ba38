// Opening a media file for reading only when it is a regular file with content. A named
// pipe, a device, a socket, a folder or a file of the kernel's pseudo file systems (/proc,
// /sys) counts as "cannot open": such a file may block its reader until someone writes to
// it, or never end. Deciding that never blocks.
//
// Everything that reads a file in the decoder and tag plugins goes through here, and the
// libraries underneath (libFLAC, mpg123, TagLib) read through the descriptor checked here
// rather than opening the path again. This is the one place of those plugins that talks to
// the operating system about files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace media_file {

class RegularFile {
  public:
    RegularFile() = default;
    // An open file, or one that is not open (see isOpen) when `path` is null, missing,
    // unreadable, empty or not a regular file. Paths are UTF-8.
    static RegularFile Open(const char* path);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file's size in bytes when it was opened (> 0 for an open file).
    uint64_t size() const { return size_; }
    // The open descriptor (blocking reads, close-on-exec), still owned by this object.
    int descriptor() const { return fd_; }

    // Up to `count` bytes at `offset`; fewer at the end of the file, none on an error. Does
    // not move the descriptor's file position.
    std::vector<uint8_t> read(uint64_t offset, std::size_t count) const;
    // Fills `buffer` with up to `count` bytes at `offset`; the number read, 0 at the end or
    // on an error.
    std::size_t readInto(uint64_t offset, void* buffer, std::size_t count) const;

    // A stdio stream over the descriptor, positioned at the start, which then belongs to the
    // stream (fclose closes it); this object is no longer open afterwards. Null on failure
    // (this object stays open then).
    std::FILE* releaseAsStream();

  private:
    void close();

    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace media_file
