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
    // How much of the file the window holds: the pages about a read (a large read goes to
    // the file directly), or, for a file of at most kWholeFileBytes, the whole file, read
    // by the first read, so that the reader that also hashes the file reads it once.
    enum class Extent { kPages, kWholeShortFile };
    static constexpr std::size_t kWholeFileBytes = 1024 * 1024;

    // `file` must stay open while the window is used.
    explicit FileWindow(const media_file::RegularFile& file, Extent extent = Extent::kPages)
        : file_(file), extent_(extent) {}

    const media_file::RegularFile& file() const { return file_; }
    uint64_t size() const { return file_.size(); }

    // What RegularFile's functions of the same names give, as the file was when the window
    // was filled.
    std::size_t readInto(uint64_t offset, void* buffer, std::size_t count);
    std::vector<uint8_t> read(uint64_t offset, std::size_t count);
    // The whole file's bytes when the window holds all of them (a short file in
    // kWholeShortFile), else null.
    const uint8_t* wholeFile();

  private:
    bool covers(uint64_t offset, std::size_t count) const;
    void fill(uint64_t offset, std::size_t count);
    std::size_t capacity() const;

    const media_file::RegularFile& file_;
    Extent extent_;
    std::unique_ptr<uint8_t[]> bytes_;
    uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace tags
