/*
 * Writes a 32-bit float WAV file through stdio. begin() opens or truncates the file and writes a
 * 58-byte header whose size fields are zero; append() converts doubles to floats in stack-sized
 * chunks and counts frames; refreshHeader() patches the three size fields in place and seeks back
 * to the end; finish() patches them a last time and closes. A write error sets failed_, after
 * which append() ignores further audio until the next begin().
 */
#include "wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace wavefile {
namespace {

static_assert(std::endian::native == std::endian::little, "WAV data is little-endian");

constexpr uint16_t kFormatIeeeFloat = 3;
constexpr uint32_t kFmtChunkBytes = 18;  // WAVEFORMATEX with cbSize = 0
constexpr long kRiffSizeOffset = 4;
// Offset of the fact chunk's frame count: 12 bytes of RIFF header, the fmt chunk's 8-byte header
// and 18-byte body, then the fact chunk's 8-byte header: 12 + 8 + 18 + 8 = 46.
constexpr long kFactFramesOffset = 12 + 8 + kFmtChunkBytes + 8;
// After the 4-byte frame count and the 4-byte "data" tag: 46 + 4 + 4 = 54; the header ends 4 bytes
// later, at 58.
constexpr long kDataSizeOffset = kFactFramesOffset + 4 + 4;
constexpr uint32_t kHeaderBytes = kDataSizeOffset + 4;
// The RIFF size is the header less its first 8 bytes plus the data, 50 + data; capping data at
// 0xFFFFFFFF - 50 keeps that sum within 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
// About a second at common rates: a growing file is never far behind its header.
constexpr uint64_t kHeaderRefreshFrames = 44100;

void Put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}
void PutTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<unsigned char> Header(int sampleRate, int channels) {
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 4;
    std::vector<unsigned char> h;
    PutTag(h, "RIFF");
    Put32(h, kHeaderBytes - 8);
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    Put32(h, kFmtChunkBytes);
    Put16(h, kFormatIeeeFloat);
    Put16(h, static_cast<uint16_t>(channels));
    Put32(h, static_cast<uint32_t>(sampleRate));
    Put32(h, static_cast<uint32_t>(sampleRate) * blockAlign);
    Put16(h, static_cast<uint16_t>(blockAlign));
    Put16(h, 32);  // bits per sample
    Put16(h, 0);   // no extension
    PutTag(h, "fact");
    Put32(h, 4);
    Put32(h, 0);  // frames, refreshed
    PutTag(h, "data");
    Put32(h, 0);  // bytes, refreshed
    return h;
}

bool WriteU32At(std::FILE* f, long offset, uint32_t value) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, f) == 4;
}

}  // namespace

bool WavWriter::begin(const std::string& path, int sampleRate, int channels) {
    // Closes and finalises any file still open before replacing it.
    finish();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    channels_ = channels;
    frames_ = framesAtLastRefresh_ = 0;
    failed_ = false;
    const std::vector<unsigned char> header = Header(sampleRate, channels);
    // Flushed at once so the empty-stream header is on disk before the first audio arrives.
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
        std::fflush(file_) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void WavWriter::append(const double* interleaved, int frames) {
    if (!file_ || failed_ || frames <= 0) return;
    const uint64_t frameBytes = static_cast<uint64_t>(channels_) * 4;
    // Whole frames still allowed under the cap; e.g. stereo has 8-byte frames, so a 200 ms block
    // at 44100 Hz, 8820 frames, passes whole unless fewer than 8820 frames of room remain.
    const uint64_t room = (kMaxDataBytes - frames_ * frameBytes) / frameBytes;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(room, frames)) * channels_;
    float samples[1024];
    size_t done = 0;
    while (done < count) {
        // Converts at most 1024 samples per fwrite, so any block size needs only this fixed stack
        // buffer.
        const size_t n = std::min(count - done, sizeof samples / sizeof samples[0]);
        for (size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(interleaved[done + i]);
        if (std::fwrite(samples, sizeof(float), n, file_) != n) {
            failed_ = true;
            break;
        }
        done += n;
    }
    // On a failed write, only the chunks written in full are counted.
    frames_ += done / static_cast<size_t>(channels_);
    // Counted from the last refresh, not in exact multiples: with 8820-frame blocks the header is
    // patched every fifth block, at 44100 frames.
    if (frames_ - framesAtLastRefresh_ >= kHeaderRefreshFrames) refreshHeader();
}

void WavWriter::refreshHeader() {
    framesAtLastRefresh_ = frames_;
    const uint64_t dataBytes = frames_ * channels_ * 4;
    // The audio is flushed by the first seek, before any size grows; the RIFF size grows
    // before the data size, so a reader in between never sees a chunk run past the file.
    const bool ok =
        WriteU32At(file_, kRiffSizeOffset, static_cast<uint32_t>(kHeaderBytes - 8 + dataBytes)) &&
        WriteU32At(file_, kDataSizeOffset, static_cast<uint32_t>(dataBytes)) &&
        WriteU32At(file_, kFactFramesOffset, static_cast<uint32_t>(frames_)) &&
        std::fseek(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0;
    if (!ok) failed_ = true;
}

void WavWriter::finish() {
    if (!file_) return;
    // Patches the sizes even when no audio was appended, leaving a valid empty file.
    refreshHeader();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace wavefile
