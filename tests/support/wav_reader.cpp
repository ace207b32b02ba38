/*
 * Parses a WAV file's bytes into a WavContent. After checking the RIFF/WAVE header, it walks the
 * chunks, taking the format from fmt and fact and stopping at the first data chunk, whose bytes
 * become the samples. Every failure returns a WavContent with only error set. Trailing decides how
 * the RIFF size is used. kRead ignores it and takes data up to the file's end. The other modes cut
 * the bytes down to that size, and kForbidden also requires an exact match.
 */
#include "wav_reader.h"

#include <cstring>

#include "text_files.h"

namespace quorvel::test_support {
namespace {

// Little-endian: the highest byte is read first and shifted down, so bytes 10 00 00 00 give 16.
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

WavContent Fail(const std::string& why) {
    WavContent c;
    c.error = why;
    return c;
}

}  // namespace

WavContent ReadWav(const std::string& path, Trailing trailing) {
    std::string b = ReadText(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        return Fail("not RIFF/WAVE");
    }
    if (trailing != Trailing::kRead) {
        // The RIFF size leaves out the 8-byte header, so a declared 36 means 44 bytes. The sum is
        // 64-bit, so a size near 4 GiB cannot wrap.
        const uint64_t declared = U32(b, 4) + 8ull;
        if (declared > b.size() || (trailing == Trailing::kForbidden && declared != b.size())) {
            return Fail("RIFF size does not match the file");
        }
        b.resize(declared);
    }
    WavContent c;
    bool haveFmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = U32(b, at + 4);
        const size_t body = at + 8;
        if (id == "data" && trailing == Trailing::kRead) {
            if (!haveFmt) return Fail("data before fmt");
            // In kRead the chunk's size is not used. Every byte to the end is taken in whole
            // 4-byte samples, and any remainder is dropped.
            c.samples.resize((b.size() - body) / 4);
            if (!c.samples.empty())
                std::memcpy(c.samples.data(), b.data() + body, c.samples.size() * 4);
            c.valid = true;
            return c;
        }
        if (body + size > b.size()) return Fail("chunk " + id + " runs past the end");
        if (id == "fmt ") {
            if (size < 16) return Fail("short fmt chunk");
            c.formatTag = U16(b, body);
            c.channels = U16(b, body + 2);
            c.sampleRate = U32(b, body + 4);
            c.byteRate = U32(b, body + 8);
            c.blockAlign = U16(b, body + 12);
            c.bits = U16(b, body + 14);
            haveFmt = true;
        } else if (id == "fact") {
            c.hasFact = size >= 4;
            if (c.hasFact) c.factFrames = U32(b, body);
        } else if (id == "data") {
            if (!haveFmt) return Fail("data before fmt");
            if (c.blockAlign == 0 || size % c.blockAlign != 0) return Fail("partial frame");
            // Samples are 4 bytes each, so a size of 4000 gives 1000 of them.
            c.samples.resize(size / 4);
            if (size > 0) std::memcpy(c.samples.data(), b.data() + body, size);
            c.valid = true;
            return c;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte. A chunk of
        // size 5 at offset 12 moves the walk to 26.
        at = body + size + (size & 1);
    }
    return Fail("no data chunk");
}

}  // namespace quorvel::test_support
