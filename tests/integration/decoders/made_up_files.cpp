/*
 * Builds the byte images of made-up FLAC and MP3 files. The encoders write into the given temp
 * folder and the file is read back into Bytes; the With… functions take a copy, overwrite one
 * header field in place and return it, handing the input back unchanged when the header is not
 * found or too short. Id3v2Declaring builds a tag header in memory and puts any body after it.
 */
#include "made_up_files.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace decoder_tests {

namespace {
// Frees the encoder on every early return in EncodeFlac.
struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

// The position of `text` within the first `limit` bytes, or npos.
std::size_t Find(const Bytes& bytes, const char* text, std::size_t limit) {
    const std::size_t n = std::strlen(text);
    // Bounded by the smaller of `limit` and the size, so short inputs are never read past; text
    // longer than that gives npos.
    for (std::size_t i = 0; i + n <= std::min(limit, bytes.size()); ++i) {
        if (std::memcmp(bytes.data() + i, text, n) == 0) return i;
    }
    return std::string::npos;
}
}  // namespace

Bytes EncodeFlac(const quorvel::fixtures::TempDir& dir, const FlacEncoding& e) {
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    FLAC__StreamEncoder* enc = encoder.get();
    const std::string path = dir.file("encoded.flac");
    // Turning the streamable subset off lets libFLAC accept the extreme rates and block sizes; the
    // sample estimate puts the frame count into STREAMINFO. Any failing step short-circuits the
    // chain and yields empty bytes.
    const bool ok = enc && FLAC__stream_encoder_set_streamable_subset(enc, false) &&
                    FLAC__stream_encoder_set_channels(enc, e.channels) &&
                    FLAC__stream_encoder_set_bits_per_sample(enc, e.bits) &&
                    FLAC__stream_encoder_set_sample_rate(enc, e.rate) &&
                    FLAC__stream_encoder_set_compression_level(enc, 1) &&
                    FLAC__stream_encoder_set_blocksize(enc, e.blockSize) &&
                    FLAC__stream_encoder_set_total_samples_estimate(enc, e.frames) &&
                    FLAC__stream_encoder_init_file(enc, path.c_str(), nullptr, nullptr) ==
                        FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (!ok) return {};
    // 2^(bits - 2) is half of full scale, e.g. 16384 for 16 bits against a range of ±32768; each
    // sample is sin(n * 0.05), the same value in every channel.
    const double fullScale = std::ldexp(1.0, static_cast<int>(e.bits) - 2);
    std::vector<FLAC__int32> block;
    for (uint64_t done = 0; done < e.frames;) {
        // Fed in chunks of at most 8192 frames, interleaved channel by channel.
        const auto n = static_cast<unsigned>(std::min<uint64_t>(e.frames - done, 8192));
        block.resize(static_cast<std::size_t>(n) * e.channels);
        for (unsigned i = 0; i < n; ++i) {
            const double v = std::sin(static_cast<double>(done + i) * 0.05);
            for (unsigned c = 0; c < e.channels; ++c)
                block[static_cast<std::size_t>(i) * e.channels + c] =
                    static_cast<FLAC__int32>(std::lround(v * fullScale));
        }
        if (!FLAC__stream_encoder_process_interleaved(enc, block.data(), n)) return {};
        done += n;
    }
    // finish writes the rest of the file; only then is it read back.
    if (!FLAC__stream_encoder_finish(enc)) return {};
    return quorvel::fixtures::ReadBytes(path);
}

Bytes WithStreamInfo(Bytes flac, StreamInfoField field, uint64_t value) {
    // 42 bytes is "fLaC", the 4-byte block header and the 34-byte STREAMINFO; anything shorter is
    // returned untouched.
    if (flac.size() < 42) return flac;
    auto put16 = [&](std::size_t at, uint64_t v) {
        flac[at] = static_cast<uint8_t>(v >> 8);
        flac[at + 1] = static_cast<uint8_t>(v);
    };
    // Bytes 18..25: rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36).
    uint64_t packed = 0;
    // Bytes 18..25 read big-endian into one 64-bit value: rate at bits 44..63, channels - 1 at
    // 41..43, bits - 1 at 36..40, total samples at 0..35.
    for (int i = 0; i < 8; ++i) packed = (packed << 8) | flac[18 + static_cast<std::size_t>(i)];
    switch (field) {
        case StreamInfoField::MinBlockSize:
            // The block sizes are 16-bit big-endian fields at bytes 8 and 10, written directly.
            put16(8, value);
            return flac;
        case StreamInfoField::MaxBlockSize:
            put16(10, value);
            return flac;
        case StreamInfoField::SampleRate:
            packed = (packed & ~(uint64_t{0xfffff} << 44)) | ((value & 0xfffff) << 44);
            break;
        case StreamInfoField::Channels:
            // Stored as the count minus one in three bits, e.g. 8 channels becomes 7.
            packed = (packed & ~(uint64_t{7} << 41)) | (((value - 1) & 7) << 41);
            break;
        case StreamInfoField::TotalSamples:
            packed = (packed & ~uint64_t{0xfffffffff}) | (value & 0xfffffffff);
            break;
    }
    // Written back big-endian, lowest byte last.
    for (int i = 7; i >= 0; --i) {
        flac[18 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(packed);
        packed >>= 8;
    }
    return flac;
}

Bytes EncodeMp3(const quorvel::fixtures::TempDir& dir, int rate, int channels, double seconds,
                bool lameHeader) {
    quorvel::fixtures::Mp3Spec spec;
    spec.tone = quorvel::fixtures::Tone(rate, channels, 440, seconds);
    spec.lameHeader = lameHeader;
    const std::string path = dir.file("encoded.mp3");
    if (!quorvel::fixtures::WriteMp3Tone(path, spec)) return {};
    return quorvel::fixtures::ReadBytes(path);
}

Bytes WithXingFrames(Bytes mp3, uint32_t frames) {
    // The Xing tag is named "Info" in some files; either must lie within the first 200 bytes.
    std::size_t at = Find(mp3, "Xing", 200);
    if (at == std::string::npos) at = Find(mp3, "Info", 200);
    if (at == std::string::npos || at + 12 > mp3.size()) return mp3;
    mp3[at + 7] |= 1;  // the frame count is present
    // The count is big-endian in the four bytes after the flags, e.g. 0xffffffff as ff ff ff ff.
    for (int i = 0; i < 4; ++i) mp3[at + 8 + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    return mp3;
}

Bytes WithLameDelayAndPadding(Bytes mp3, unsigned delay, unsigned padding) {
    const std::size_t at = Find(mp3, "LAME", 400);
    if (at == std::string::npos || at + 24 > mp3.size()) return mp3;
    // Two 12-bit values packed into three bytes: 4095 and 4095 give ff, ff, ff; delay 0x123 with
    // padding 0x456 gives 12, 34, 56.
    mp3[at + 21] = static_cast<uint8_t>(delay >> 4);
    mp3[at + 22] = static_cast<uint8_t>(((delay & 15) << 4) | ((padding >> 8) & 15));
    mp3[at + 23] = static_cast<uint8_t>(padding);
    return mp3;
}

Bytes Id3v2Declaring(uint32_t size, const Bytes& body) {
    // "ID3", version 3, revision 0 and no flags.
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    // Synchsafe: four bytes of 7 bits each, most significant first, e.g. 0x0fffffff becomes 7f 7f
    // 7f 7f; bits above 28 are dropped.
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back((size >> shift) & 0x7f);
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

}  // namespace decoder_tests
