// What a real audio file holds. A header that declares anything outside these limits was
// damaged or made up, and the file is refused as one that cannot be opened: playing it
// would only cost memory and time out of all proportion (a rate of 1 Hz resampled to
// 48 kHz makes 48,000 output frames of every input frame).
#pragma once

#include <cstdint>

namespace media_limits {

// Hz. Telephone audio has 8 kHz; studio converters reach 768 kHz.
inline constexpr double kMinSampleRate = 4000.0;
inline constexpr double kMaxSampleRate = 768000.0;
// FLAC's own limit; MPEG audio has at most two.
inline constexpr int kMaxChannels = 8;
// A week: far beyond any recording, and small enough that every count derived from it
// (frames, milliseconds, the playlist's time texts) fits with room to spare.
inline constexpr double kMaxTrackSeconds = 7 * 24 * 3600.0;
// kbit/s: 768 kHz x 8 channels x 32 bits, uncompressed.
inline constexpr int kMaxBitrate = 196608;
// An embedded cover larger than this is not a cover.
inline constexpr int64_t kMaxPictureBytes = 64 * 1024 * 1024;

inline bool PlausibleSampleRate(double hz) {
    return hz >= kMinSampleRate && hz <= kMaxSampleRate;
}

inline bool PlausibleChannels(int64_t channels) {
    return channels >= 1 && channels <= kMaxChannels;
}

// `frames` at `rate` (a plausible rate) last no longer than kMaxTrackSeconds.
inline bool PlausibleLength(int64_t frames, double rate) {
    return frames >= 0 && static_cast<double>(frames) <= kMaxTrackSeconds * rate;
}

}  // namespace media_limits
