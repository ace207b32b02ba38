/*
 * Converts interleaved double frames to 32-bit float, 32-bit integer or 16-bit integer samples.
 * ConvertFrames picks the format once per buffer and runs a templated loop, which maps channels
 * and hands each sample to a Store specialization that clips it to -1..1 and scales it.
 * BytesPerSample gives the matching sample size for sizing the output buffer.
 */
#include "sample_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace output_common {
namespace {

template <typename T>
void Store(double value, T* out);

template <>
void Store<float>(double value, float* out) {
    *out = static_cast<float>(std::clamp(value, -1.0, 1.0));
}

template <>
void Store<int32_t>(double value, int32_t* out) {
    // 2^31 - 1 keeps +1.0 in range; the clamp keeps NaN and overflow out of the cast.
    const double scaled = std::clamp(value, -1.0, 1.0) * 2147483647.0;
    *out = std::isnan(scaled) ? 0 : static_cast<int32_t>(std::lrint(scaled));
}

template <>
void Store<int16_t>(double value, int16_t* out) {
    // E.g. 1.0 becomes 32767 and -1.0 becomes -32767; the NaN check, as for 32 bits, writes
    // silence.
    const double scaled = std::clamp(value, -1.0, 1.0) * 32767.0;
    *out = std::isnan(scaled) ? int16_t{0} : static_cast<int16_t>(std::lrint(scaled));
}

template <typename T>
void Convert(const double* in, int inChannels, int frames, int outChannels, T* out) {
    for (int f = 0; f < frames; ++f) {
        // The offsets are computed in ptrdiff_t so frames times channels cannot overflow int.
        const double* frame = in + static_cast<ptrdiff_t>(f) * inChannels;
        T* dest = out + static_cast<ptrdiff_t>(f) * outChannels;
        if (outChannels == 1) {
            // Mono averages the first two channels, e.g. 0.8 and 0.4 give 0.6; any further input
            // channels are dropped.
            Store<T>(inChannels >= 2 ? (frame[0] + frame[1]) * 0.5 : frame[0], dest);
            continue;
        }
        // Output channels beyond the input's are silent; input channels beyond the output's are
        // dropped.
        for (int c = 0; c < outChannels; ++c) Store<T>(c < inChannels ? frame[c] : 0.0, dest + c);
    }
}

}  // namespace

size_t BytesPerSample(SampleFormat format) {
    switch (format) {
        case SampleFormat::kFloat32:
            return sizeof(float);
        case SampleFormat::kInt32:
            return sizeof(int32_t);
        case SampleFormat::kInt16:
            return sizeof(int16_t);
    }
    // Reached only for a value outside the enum; float's size is returned then.
    return sizeof(float);
}

void ConvertFrames(const double* in, int inChannels, int frames, SampleFormat format,
                   int outChannels, void* out) {
    // A value outside the enum writes nothing.
    switch (format) {
        case SampleFormat::kFloat32:
            Convert(in, inChannels, frames, outChannels, static_cast<float*>(out));
            break;
        case SampleFormat::kInt32:
            Convert(in, inChannels, frames, outChannels, static_cast<int32_t*>(out));
            break;
        case SampleFormat::kInt16:
            Convert(in, inChannels, frames, outChannels, static_cast<int16_t*>(out));
            break;
    }
}

}  // namespace output_common
