#include "file_window.h"

#include <algorithm>
#include <cstring>

namespace tags {
namespace {

// Holds a whole short track and the headers and tags of a long one; larger reads (a cover,
// a big tag) go to the file directly.
constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr uint64_t kPageBytes = 4096;

}  // namespace

bool FileWindow::covers(uint64_t offset, std::size_t count) const {
    return bytes_ && offset >= start_ && offset - start_ + count <= filled_;
}

std::size_t FileWindow::capacity() const {
    const uint64_t size = file_.size();
    if (extent_ == Extent::kWholeShortFile && size <= kWholeFileBytes)
        return static_cast<std::size_t>(size);
    return static_cast<std::size_t>(std::min<uint64_t>(kWindowBytes, size));
}

// From the page holding `offset`, unless the file's end is nearer: readers look at the tail
// of a file (a last page, an ID3v1 or APE tag) as often as at its head.
void FileWindow::fill(uint64_t offset, std::size_t count) {
    const uint64_t size = file_.size();
    const std::size_t capacity = this->capacity();
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    uint64_t start = offset - offset % kPageBytes;
    if (offset + count > start + capacity) start = offset;
    start = std::min(start, size - capacity);
    start_ = start;
    filled_ = file_.readInto(start, bytes_.get(), capacity);
}

std::size_t FileWindow::readInto(uint64_t offset, void* buffer, std::size_t count) {
    const uint64_t size = file_.size();
    if (!buffer || offset >= size) return 0;
    count = static_cast<std::size_t>(std::min<uint64_t>(count, size - offset));
    const bool whole = capacity() == size;
    if (!whole && count >= kWindowBytes) return file_.readInto(offset, buffer, count);
    if (!covers(offset, count)) fill(offset, count);
    if (offset < start_ || offset - start_ >= filled_) return 0;  // the file shrank
    const std::size_t got = std::min<std::size_t>(count, filled_ - (offset - start_));
    std::memcpy(buffer, bytes_.get() + (offset - start_), got);
    return got;
}

const uint8_t* FileWindow::wholeFile() {
    const uint64_t size = file_.size();
    if (size == 0 || capacity() != size) return nullptr;
    if (!covers(0, static_cast<std::size_t>(size))) fill(0, static_cast<std::size_t>(size));
    return covers(0, static_cast<std::size_t>(size)) ? bytes_.get() : nullptr;
}

std::vector<uint8_t> FileWindow::read(uint64_t offset, std::size_t count) {
    std::vector<uint8_t> bytes;
    if (offset >= size()) return bytes;
    bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(count, size() - offset)));
    bytes.resize(readInto(offset, bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace tags
