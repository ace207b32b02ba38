// Files whose headers declare what no real file has, written by the tests: FLAC streams
// encoded at extreme rates and block sizes, and valid files with single header fields
// overwritten (STREAMINFO, the Xing/LAME frame, the ID3v2 size).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace decoder_tests {

using Bytes = std::vector<uint8_t>;

struct FlacEncoding {
    unsigned rate = 44100;
    unsigned channels = 2;
    unsigned bits = 16;
    unsigned blockSize = 4096;
    uint64_t frames = 44100;
};

// A FLAC stream encoded by libFLAC with exactly these parameters (outside the streamable
// subset when they need it); empty when the encoder refuses them.
Bytes EncodeFlac(const quorvel::fixtures::TempDir& dir, const FlacEncoding& e);

// STREAMINFO fields of a FLAC stream that starts with "fLaC" and its STREAMINFO block.
enum class StreamInfoField { MinBlockSize, MaxBlockSize, SampleRate, Channels, TotalSamples };
// The stream with `field` overwritten (Channels counts from 1).
Bytes WithStreamInfo(Bytes flac, StreamInfoField field, uint64_t value);

// An MP3 of `seconds` of a tone at `rate` Hz with a Xing/LAME header, made by LAME.
Bytes EncodeMp3(const quorvel::fixtures::TempDir& dir, int rate, int channels, double seconds,
                bool lameHeader = true);
// The MP3 with the Xing header's frame count overwritten.
Bytes WithXingFrames(Bytes mp3, uint32_t frames);
// The MP3 with the LAME header's encoder delay and padding overwritten (12 bits each).
Bytes WithLameDelayAndPadding(Bytes mp3, unsigned delay, unsigned padding);
// An ID3v2.3 tag header declaring `size` bytes of tag (a synchsafe value up to 2^28 - 1),
// followed by `body`.
Bytes Id3v2Declaring(uint32_t size, const Bytes& body);

}  // namespace decoder_tests
