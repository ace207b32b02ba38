#include "mp4_atom_guard.h"

#include <array>
#include <cstring>
#include <vector>

namespace tags {
namespace {

// Real files nest TagLib's containers six deep (moov, trak, mdia, minf, stbl, stsd).
constexpr int kMaxDepth = 32;
// A real audio file has hundreds of atoms; a long fragmented one some ten thousand.
constexpr int kMaxAtoms = 100000;

// The atoms whose content TagLib reads as more atoms.
constexpr std::array<const char*, 11> kContainers = {
    "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd"};

bool IsContainer(const uint8_t* name) {
    for (const char* c : kContainers) {
        if (std::memcmp(name, c, 4) == 0) return true;
    }
    return false;
}

constexpr uint64_t kNoSkip = ~uint64_t{0};

// Where the children of a container may begin, past its header.
std::array<uint64_t, 2> Skips(const uint8_t* name) {
    if (std::memcmp(name, "meta", 4) == 0) return {0, 4};
    if (std::memcmp(name, "stsd", 4) == 0) return {0, 8};
    return {0, kNoSkip};
}

uint64_t Be(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

struct Range {
    uint64_t begin, end;
    int depth;
};

class Walk {
  public:
    Walk(FileWindow& file, uint64_t start) : file_(file), start_(start) {}

    bool run() {
        pending_.push_back({start_, file_.size(), 0});
        while (!pending_.empty()) {
            const Range range = pending_.back();
            pending_.pop_back();
            if (!children(range)) return false;
        }
        return true;
    }

  private:
    // Queues the content of every container in `range`; false past the bounds.
    bool children(const Range& range) {
        const uint64_t fileEnd = file_.size();
        uint64_t at = range.begin;
        while (at < range.end && at <= fileEnd && fileEnd - at >= 8) {
            if (++atoms_ > kMaxAtoms) return false;
            uint8_t h[16];
            const std::size_t got = file_.readInto(at, h, sizeof h);
            if (got < 8) return true;
            uint64_t size = Be(h, 4);
            uint64_t header = 8;
            if (size == 1) {
                if (got < 16) return true;
                size = Be(h + 8, 8);
                header = 16;
            }
            if (size < header) return true;  // TagLib stops reading atoms here too
            // One that claims more than the file holds is walked as far as the file goes.
            if (size > fileEnd - at) size = fileEnd - at;
            if (IsContainer(h + 4)) {
                if (range.depth + 1 > kMaxDepth) return false;
                // "meta" may or may not carry 4 bytes of version and flags, and "stsd"
                // carries 8 before its entries: every way TagLib may read them is walked.
                for (uint64_t skip : Skips(h + 4)) {
                    if (skip != kNoSkip && skip <= size - header) {
                        pending_.push_back({at + header + skip, at + size, range.depth + 1});
                    }
                }
            }
            at += size;
        }
        return true;
    }

    FileWindow& file_;
    uint64_t start_;
    std::vector<Range> pending_;
    int atoms_ = 0;
};

}  // namespace

bool Mp4AtomsWithinBounds(FileWindow& file, uint64_t start) {
    return Walk(file, start).run();
}

}  // namespace tags
