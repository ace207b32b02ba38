#include "id3v2_guard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tags {
namespace {

// A podcast has tens of chapters, an audio book a few hundred.
constexpr int kMaxChapterFrames = 1024;
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kNameBytes = 4;

int ChapterNames(const std::vector<uint8_t>& bytes) {
    int count = 0;
    for (std::size_t i = 0; i + kNameBytes <= bytes.size(); ++i) {
        const uint8_t* p = bytes.data() + i;
        if (std::memcmp(p, "CHAP", kNameBytes) == 0 || std::memcmp(p, "CTOC", kNameBytes) == 0) {
            ++count;
        }
    }
    return count;
}

}  // namespace

bool LeadingId3v2WithinBounds(FileWindow& file, uint64_t tagsEnd) {
    tagsEnd = std::min(tagsEnd, file.size());
    int count = 0;
    // Blocks overlap by a name's length less one, so that no name is split unseen.
    for (uint64_t at = 0; at < tagsEnd;) {
        const auto want = static_cast<std::size_t>(std::min<uint64_t>(kBlockBytes, tagsEnd - at));
        const std::vector<uint8_t> block = file.read(at, want);
        if (block.size() < kNameBytes) break;
        count += ChapterNames(block);
        if (count > kMaxChapterFrames) return false;
        if (block.size() < want || at + block.size() >= tagsEnd) break;
        at += block.size() - (kNameBytes - 1);
    }
    return true;
}

}  // namespace tags
