#include "asf_guard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tags {
namespace {

using Guid = uint8_t[16];

// Objects by their GUIDs as stored (little-endian fields).
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                            0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
constexpr Guid kCodecList = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                             0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};

constexpr uint64_t kObjectHeader = 24;  // GUID and 64-bit size
constexpr uint64_t kHeaderObjectHeader = 30;  // plus a 32-bit count and two reserved bytes
constexpr uint64_t kHeaderExtensionHeader = 46;  // plus a GUID, a reserved word, a data size

uint64_t Le(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

bool Is(const std::vector<uint8_t>& h, const Guid& guid) {
    return std::memcmp(h.data(), guid, sizeof(Guid)) == 0;
}

// Where the record count of an object of this kind is, its width, and the fewest bytes a
// record takes; {0, 0, 0} for objects without records TagLib counts.
struct Records {
    uint64_t countAt;
    int countBytes;
    uint64_t minRecord;
};

Records RecordsOf(const std::vector<uint8_t>& h) {
    if (Is(h, kExtendedContentDescription)) return {24, 2, 6};
    if (Is(h, kMetadata) || Is(h, kMetadataLibrary)) return {24, 2, 12};
    if (Is(h, kCodecList)) return {40, 4, 8};
    return {0, 0, 0};
}

class Walk {
  public:
    explicit Walk(FileWindow& file) : file_(file) {}

    // The `count` objects (at most) from `at` to `end`.
    bool children(uint64_t at, uint64_t end, uint64_t count, int depth) {
        for (uint64_t i = 0; i < count && at < end; ++i) {
            const std::vector<uint8_t> h = file_.read(at, kHeaderExtensionHeader);
            if (h.size() < kObjectHeader) return false;
            const uint64_t size = Le(h.data() + 16, 8);
            if (size < kObjectHeader || size > end - at) return false;
            if (!object(h, at, at + size, depth)) return false;
            at += size;
        }
        return true;
    }

  private:
    bool object(const std::vector<uint8_t>& h, uint64_t at, uint64_t end, int depth) {
        if (Is(h, kHeaderExtension)) {
            // Its objects follow its own header; one level of nesting is all there is.
            return depth == 0 && end - at >= kHeaderExtensionHeader &&
                   children(at + kHeaderExtensionHeader, end, ~uint64_t{0}, depth + 1);
        }
        const Records r = RecordsOf(h);
        if (r.countBytes == 0) return true;
        const uint64_t first = at + r.countAt + static_cast<uint64_t>(r.countBytes);
        if (first > end) return false;
        const std::vector<uint8_t> count = file_.read(at + r.countAt, r.countBytes);
        if (count.size() < static_cast<std::size_t>(r.countBytes)) return false;
        return Le(count.data(), r.countBytes) <= (end - first) / r.minRecord;
    }

    FileWindow& file_;
};

}  // namespace

bool AsfObjectsWithinBounds(FileWindow& file, uint64_t start) {
    const std::vector<uint8_t> h = file.read(start, kHeaderObjectHeader);
    if (h.size() < kHeaderObjectHeader || start >= file.size()) return false;
    const uint64_t size = Le(h.data() + 16, 8);
    if (size < kHeaderObjectHeader) return false;
    const uint64_t end = start + std::min(size, file.size() - start);
    const uint64_t count = Le(h.data() + 24, 4);
    // Each object takes at least its own header.
    if (count > (end - start - kHeaderObjectHeader) / kObjectHeader) return false;
    return Walk(file).children(start + kHeaderObjectHeader, end, count, 0);
}

}  // namespace tags
