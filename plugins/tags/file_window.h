// The reads of one tag reader over a RegularFile, served from one window of the file: TagLib
// and the bounds checks before it parse a file in many small pieces (an atom or chunk
// header, a page header, a tag's footer), and each piece read on its own would be a system
// call costing more than its parsing. A short file is read whole by the first read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "regular_file.h"

namespace tags {

class FileWindow {
  public:
    // `file` must stay open while the window is used.
    explicit FileWindow(const media_file::RegularFile& file) : file_(file) {}

    const media_file::RegularFile& file() const { return file_; }
    uint64_t size() const { return file_.size(); }

    // What RegularFile's functions of the same names give, as the file was when the window
    // was filled.
    std::size_t readInto(uint64_t offset, void* buffer, std::size_t count);
    std::vector<uint8_t> read(uint64_t offset, std::size_t count);

  private:
    bool covers(uint64_t offset, std::size_t count) const;
    void fill(uint64_t offset, std::size_t count);

    const media_file::RegularFile& file_;
    std::unique_ptr<uint8_t[]> bytes_;
    uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace tags
