#include "flac_cue_block.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace tags {
namespace {

constexpr int kStreamInfoType = 0;
constexpr int kCueSheetType = 5;
// A real file has a handful of metadata blocks; padding and pictures included, a few dozen.
constexpr int kMaxBlocks = 1024;
// 100 tracks of 100 indices each take 124 kB; anything far past that is not a cue sheet.
constexpr uint32_t kMaxCueBlockSize = 1024 * 1024;
// The block's fixed part: catalogue number, lead-in, flags and reserved bytes, track count.
constexpr size_t kCueHeaderSize = 128 + 8 + 259 + 1;
// A track's fixed part: offset, number, ISRC, flags and reserved bytes, index count.
constexpr size_t kTrackHeaderSize = 8 + 1 + 12 + 14 + 1;
constexpr int kLeadOutCd = 170;
constexpr int kLeadOutOther = 255;

struct Block {
    uint64_t dataOffset = 0;
    uint32_t length = 0;
};

// Reads big-endian numbers from a byte span; a read past its end marks the reader failed
// and gives 0, so that a damaged block is noticed once, at the end.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t number(size_t size) {
        if (!take(size)) return 0;
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) value = (value << 8) | bytes_[pos_ - size + i];
        return value;
    }
    std::span<const uint8_t> bytes(size_t size) {
        if (!take(size)) return {};
        return bytes_.subspan(pos_ - size, size);
    }
    void skip(size_t size) { take(size); }
    bool failed() const { return failed_; }

  private:
    bool take(size_t size) {
        if (failed_ || size > bytes_.size() - pos_) {
            failed_ = true;
            return false;
        }
        pos_ += size;
        return true;
    }
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// The first STREAMINFO and CUESHEET blocks after "fLaC"; false when either is missing or a
// block header claims more than the file holds.
bool FindBlocks(FileWindow& file, uint64_t start, Block& streamInfo, Block& cueSheet) {
    const std::vector<uint8_t> magic = file.read(start, 4);
    if (magic.size() != 4 || std::string(magic.begin(), magic.end()) != "fLaC") return false;
    uint64_t pos = start + 4;
    for (int i = 0; i < kMaxBlocks; ++i) {
        const std::vector<uint8_t> header = file.read(pos, 4);
        if (header.size() != 4) return false;
        const int type = header[0] & 0x7F;
        const uint32_t length =
            (uint32_t{header[1]} << 16) | (uint32_t{header[2]} << 8) | header[3];
        const Block block{pos + 4, length};
        if (block.dataOffset + length > file.size()) return false;
        if (type == kStreamInfoType && streamInfo.length == 0) streamInfo = block;
        if (type == kCueSheetType && cueSheet.length == 0) cueSheet = block;
        if (header[0] & 0x80) break;
        pos = block.dataOffset + length;
    }
    return streamInfo.length >= 18 && cueSheet.length > 0;
}

uint32_t SampleRate(FileWindow& file, const Block& streamInfo) {
    const std::vector<uint8_t> b = file.read(streamInfo.dataOffset + 10, 3);
    if (b.size() != 3) return 0;
    return (uint32_t{b[0]} << 12) | (uint32_t{b[1]} << 4) | (b[2] >> 4);
}

std::string Time(uint64_t sample, uint32_t rate) {
    const uint64_t frames = sample / rate * 75 + sample % rate * 75 / rate;
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu",
                  static_cast<unsigned long long>(frames / 75 / 60),
                  static_cast<unsigned long long>(frames / 75 % 60),
                  static_cast<unsigned long long>(frames % 75));
    return text;
}

bool BetweenFrames(uint64_t sample, uint32_t rate) {
    return sample % rate * 75 % rate != 0;
}

// The ISRC when it is twelve letters and digits, as a real one is.
std::string Isrc(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t c : bytes) {
        if (c == 0) break;
        if (!std::isalnum(c)) return {};
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::string TwoDigits(uint64_t number) {
    char text[24];
    std::snprintf(text, sizeof text, "%02llu", static_cast<unsigned long long>(number));
    return text;
}

// One track's lines; false when the block ends inside it.
bool AppendTrack(Reader& in, uint32_t rate, std::string& out) {
    const uint64_t offset = in.number(8);
    const uint64_t number = in.number(1);
    const std::string isrc = Isrc(in.bytes(12));
    const uint64_t flags = in.number(1);
    in.skip(13);
    const uint64_t indexCount = in.number(1);
    if (in.failed()) return false;
    const bool leadOut = number == kLeadOutCd || number == kLeadOutOther;
    if (!leadOut) {
        out += "  TRACK " + TwoDigits(number) + ((flags & 0x80) ? " MODE1/2352\n" : " AUDIO\n");
        if (!isrc.empty()) out += "    ISRC " + isrc + "\n";
    }
    for (uint64_t i = 0; i < indexCount; ++i) {
        const uint64_t sample = offset + in.number(8);
        const uint64_t index = in.number(1);
        in.skip(3);
        if (in.failed()) return false;
        if (leadOut || sample < offset) continue;  // a wrapped offset: no real file has one
        out += "    INDEX " + TwoDigits(index) + " " + Time(sample, rate) + "\n";
        if (index == 1 && BetweenFrames(sample, rate))
            out += "    REM QUORVEL_INDEX01 " + std::to_string(sample) + " " +
                   std::to_string(rate) + "\n";
    }
    return true;
}

std::string FileLine(const std::string& fileName) {
    std::string name;
    for (char c : fileName)
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20) name.push_back(c);
    return "FILE \"" + name + "\" WAVE\n";
}

}  // namespace

std::string FlacCueSheetText(FileWindow& file, uint64_t streamStart, const std::string& fileName) {
    Block streamInfo, cueSheet;
    if (!FindBlocks(file, streamStart, streamInfo, cueSheet)) return {};
    if (cueSheet.length < kCueHeaderSize || cueSheet.length > kMaxCueBlockSize) return {};
    const uint32_t rate = SampleRate(file, streamInfo);
    if (rate == 0) return {};
    const std::vector<uint8_t> block = file.read(cueSheet.dataOffset, cueSheet.length);
    if (block.size() != cueSheet.length) return {};
    Reader in(block);
    in.skip(kCueHeaderSize - 1);
    const uint64_t trackCount = in.number(1);
    if (trackCount * kTrackHeaderSize > block.size() - kCueHeaderSize) return {};
    std::string text = FileLine(fileName);
    for (uint64_t t = 0; t < trackCount; ++t)
        if (!AppendTrack(in, rate, text)) return {};
    return text;
}

}  // namespace tags
