#include "media_format.h"

#include <array>
#include <cstring>
#include <vector>

#include "file_probe.h"

namespace media_format {
namespace {

using Bytes = std::vector<unsigned char>;

bool StartsWith(const Bytes& b, std::size_t at, const char* text, std::size_t length) {
    return b.size() >= at + length && std::memcmp(b.data() + at, text, length) == 0;
}

template <std::size_t N>
bool StartsWith(const Bytes& b, std::size_t at, const char (&text)[N]) {
    return StartsWith(b, at, text, N - 1);
}

// Length in bytes of the MPEG audio frame whose header is `h`, or 0 when `h` is not a
// usable frame header (bad sync, reserved values, free-format bit rate).
int MpegFrameLength(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
    const int bitrateIndex = (h[2] >> 4) & 15;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static constexpr std::array<std::array<int, 15>, 5> kBitrates = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // V1 L1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // V1 L2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // V1 L3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // V2 L1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // V2 L2/L3
    }};
    static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    int row = 0;
    if (mpeg1) {
        row = layer == 3 ? 0 : (layer == 2 ? 1 : 2);
    } else {
        row = layer == 3 ? 3 : 4;
    }
    const int bitrate = kBitrates[row][bitrateIndex] * 1000;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 3) return (12 * bitrate / rate + padding) * 4;
    const int factor = (layer == 1 && !mpeg1) ? 72 : 144;
    return factor * bitrate / rate + padding;
}

bool TwoMpegFramesAt(const media_file::RegularFile& in, uint64_t offset) {
    const Bytes first = in.read(offset, 4);
    if (first.size() < 4) return false;
    const int length = MpegFrameLength(first.data());
    if (length <= 0) return false;
    const Bytes second = in.read(offset + static_cast<uint64_t>(length), 4);
    return second.size() == 4 && MpegFrameLength(second.data()) > 0;
}

// A page header, its segment table at its longest and the first bytes of its first packet:
// all a signature needs, Ogg's included.
constexpr std::size_t kHeadBytes = 27 + 255 + 8;

// The codec of an Ogg file's first stream, from the first packet of its first page.
Format OggCodec(const Bytes& page) {
    if (page.size() < 27) return Format::kOggOther;
    const std::size_t packet = 27 + std::size_t{page[26]};
    if (StartsWith(page, packet, "\x01vorbis")) return Format::kOggVorbis;
    if (StartsWith(page, packet, "OpusHead")) return Format::kOggOpus;
    if (StartsWith(page, packet, "\x7f" "FLAC")) return Format::kOggFlac;
    if (StartsWith(page, packet, "Speex   ")) return Format::kOggSpeex;
    return Format::kOggOther;
}

// Wave64 names its chunks by GUID; the file starts with "riff" and its form is "wave".
constexpr unsigned char kW64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                        0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char kW64Wave[16] = {0x77, 0x61, 0x76, 0x65, 0xF3, 0xAC, 0xD3, 0x11,
                                        0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool HasGuid(const Bytes& b, std::size_t at, const unsigned char (&guid)[16]) {
    return b.size() >= at + 16 && std::memcmp(b.data() + at, guid, 16) == 0;
}

// The format whose signature starts `head`, or kUnknown.
Format BySignature(const Bytes& head) {
    if (StartsWith(head, 0, "fLaC")) return Format::kFlac;
    if (StartsWith(head, 0, "RIFF") || StartsWith(head, 0, "RIFX") ||
        StartsWith(head, 0, "RF64") || StartsWith(head, 0, "BW64")) {
        return StartsWith(head, 8, "WAVE") ? Format::kWav : Format::kUnknown;
    }
    if (StartsWith(head, 0, "FORM")) {
        return StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC") ? Format::kAiff
                                                                           : Format::kUnknown;
    }
    if (HasGuid(head, 0, kW64Riff)) return HasGuid(head, 24, kW64Wave) ? Format::kW64
                                                                        : Format::kUnknown;
    if (StartsWith(head, 0, "wvpk")) return Format::kWavPack;
    if (StartsWith(head, 4, "ftyp") || StartsWith(head, 4, "moov")) return Format::kMp4;
    if (StartsWith(head, 0, "MAC ")) return Format::kApe;
    if (HasGuid(head, 0, kAsfHeader)) return Format::kAsf;
    if (StartsWith(head, 0, "MPCK") || StartsWith(head, 0, "MP+")) return Format::kMusepack;
    if (StartsWith(head, 0, "TTA1")) return Format::kTrueAudio;
    if (StartsWith(head, 0, "DSD ")) return Format::kDsf;
    return Format::kUnknown;
}

}  // namespace

Sniffed Sniff(const media_file::RegularFile& in) {
    Sniffed result;
    if (!in.isOpen()) return result;
    // One read for the usual file, which has no ID3v2 tag in front: every plugin sniffs
    // each file it is asked about, and a folder added is thousands of files.
    const Bytes start = in.read(0, kHeadBytes);
    const uint64_t offset = StartsWith(start, 0, "ID3") ? decoders::SkipId3v2(in) : 0;
    result.offset = offset;
    const Bytes head = offset == 0 ? start : in.read(offset, kHeadBytes);
    if (StartsWith(head, 0, "OggS")) {
        result.format = OggCodec(head);
        return result;
    }
    result.format = BySignature(head);
    if (result.format == Format::kUnknown && (offset > 0 || TwoMpegFramesAt(in, offset))) {
        result.format = Format::kMp3;
    }
    return result;
}

bool HasDedicatedDecoder(Format format) {
    switch (format) {
        case Format::kFlac:
        case Format::kMp3:
        case Format::kOggVorbis:
        case Format::kOggOpus:
        case Format::kWav:
        case Format::kAiff:
        case Format::kW64:
        case Format::kWavPack:
            return true;
        default:
            return false;
    }
}

bool HasDedicatedTagReader(Format format) {
    switch (format) {
        case Format::kUnknown:
        case Format::kOggOther:
        case Format::kDsf:
            return false;
        default:
            return true;
    }
}

}  // namespace media_format
