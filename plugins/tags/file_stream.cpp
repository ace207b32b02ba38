#include "file_stream.h"

#include <algorithm>
#include <limits>

namespace tags {

namespace {
// The largest block TagLib asks for in one piece from a real file: a whole ID3v2 tag, whose
// size field has 28 bits, with its header and footer.
constexpr unsigned long kMaxBlock = (1ul << 28) + 20;
}  // namespace

FileStream::FileStream(FileWindow& file, std::string name, uint64_t start)
    : file_(file),
      name_(std::move(name)),
      start_(std::min(start, file.size())),
      length_(static_cast<long>(std::min<uint64_t>(
          file.size() - start_, static_cast<uint64_t>(std::numeric_limits<long>::max())))) {}

TagLib::ByteVector FileStream::readBlock(unsigned long length) {
    if (position_ >= length_) return TagLib::ByteVector();
    const auto available = static_cast<unsigned long>(length_ - position_);
    const unsigned long wanted = std::min({length, available, kMaxBlock});
    if (wanted == 0) return TagLib::ByteVector();
    TagLib::ByteVector bytes(static_cast<unsigned int>(wanted), 0);
    const std::size_t got =
        file_.readInto(start_ + static_cast<uint64_t>(position_), bytes.data(), bytes.size());
    bytes.resize(static_cast<unsigned int>(got));
    position_ += static_cast<long>(got);
    return bytes;
}

void FileStream::seek(long offset, Position p) {
    long base = 0;
    if (p == Current) base = position_;
    if (p == End) base = length_;
    // Offsets come from the file's own size fields: keep the sum from overflowing. As with a
    // stdio stream, a position before the start is refused and one after the end reads
    // nothing.
    if (offset > 0 && base > std::numeric_limits<long>::max() - offset) {
        position_ = std::numeric_limits<long>::max();
        return;
    }
    if (base + offset >= 0) position_ = base + offset;
}

uint64_t StreamStart(const media_format::Sniffed& sniffed) {
    using media_format::Format;
    switch (sniffed.format) {
        case Format::kFlac:
        case Format::kMp3:
        case Format::kTrueAudio:
        case Format::kApe:
        case Format::kMusepack:
            return 0;
        default:
            return sniffed.offset;
    }
}

}  // namespace tags
