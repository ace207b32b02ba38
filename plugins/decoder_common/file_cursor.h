// A read position over a RegularFile, for libraries that read a file through stdio-like
// callbacks (read, seek, tell): libvorbisfile, libopusfile, libsndfile, libwavpack and
// libavformat. The library sees the file from `start` on, so a stream with
// ID3v2 tags in front of it reads as if the tags were not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "regular_file.h"

namespace decoders {

class FileCursor {
  public:
    FileCursor(media_file::RegularFile file, uint64_t start)
        : file_(std::move(file)), start_(start < file_.size() ? start : file_.size()) {}

    const media_file::RegularFile& file() const { return file_; }
    // Bytes from `start` to the end of the file.
    int64_t size() const { return static_cast<int64_t>(file_.size() - start_); }
    int64_t tell() const { return position_; }

    // Up to `count` bytes at the position, which moves past them; 0 at the end or on an error.
    std::size_t read(void* buffer, std::size_t count) {
        if (position_ >= size()) return 0;
        const std::size_t n =
            file_.readInto(start_ + static_cast<uint64_t>(position_), buffer, count);
        position_ += static_cast<int64_t>(n);
        return n;
    }

    // fseek's meaning of `offset` and `whence`. A position before the start or one that
    // overflows is refused and leaves the position as it was; one past the end is allowed
    // (reads there find nothing).
    bool seek(int64_t offset, int whence) {
        int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = position_;
        } else if (whence == SEEK_END) {
            base = size();
        } else if (whence != SEEK_SET) {
            return false;
        }
        int64_t target = 0;
        if (__builtin_add_overflow(base, offset, &target) || target < 0) return false;
        position_ = target;
        return true;
    }

  private:
    media_file::RegularFile file_;
    uint64_t start_;
    int64_t position_ = 0;
};

}  // namespace decoders
