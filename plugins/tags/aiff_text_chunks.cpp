#include "aiff_text_chunks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tags {
namespace {

// "FORM", its size and the form type.
constexpr uint64_t kFormHeaderBytes = 12;
constexpr uint64_t kChunkHeaderBytes = 8;
// Real files have a handful of chunks (COMM, SSND, NAME, ANNO, ID3, ...).
constexpr int kMaxChunks = 64;
// More than any title or note; the rest of a longer text is left out.
constexpr uint64_t kMaxTextBytes = 16 * 1024;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::string Text(FileWindow& file, uint64_t at, uint32_t size) {
    const std::vector<uint8_t> bytes =
        file.read(at, static_cast<std::size_t>(std::min<uint64_t>(size, kMaxTextBytes)));
    std::string text(bytes.begin(), bytes.end());
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return text;
}

}  // namespace

AiffText ReadAiffText(FileWindow& file, uint64_t offset) {
    AiffText text;
    const uint64_t end = file.size();
    uint64_t at = offset + kFormHeaderBytes;
    for (int i = 0; i < kMaxChunks && at <= end && end - at >= kChunkHeaderBytes; ++i) {
        const std::vector<uint8_t> header = file.read(at, kChunkHeaderBytes);
        if (header.size() < kChunkHeaderBytes) break;
        const uint32_t size = Be32(&header[4]);
        const uint64_t content = at + kChunkHeaderBytes;
        std::string* target = nullptr;
        if (std::memcmp(header.data(), "NAME", 4) == 0) target = &text.name;
        if (std::memcmp(header.data(), "AUTH", 4) == 0) target = &text.author;
        if (std::memcmp(header.data(), "ANNO", 4) == 0) target = &text.annotation;
        if (target && target->empty()) *target = Text(file, content, size);
        // Chunks are padded to an even size.
        at = content + size + (size & 1u);
    }
    return text;
}

}  // namespace tags
