// Conversion of the host's interleaved doubles (-1..1) to a device's sample format.
#pragma once

#include <cstddef>

namespace output_common {

enum class SampleFormat { kFloat32, kInt32, kInt16 };

size_t BytesPerSample(SampleFormat format);

// Converts `frames` frames of `inChannels` interleaved doubles into `outChannels`
// interleaved samples of `format` at `out`. Values beyond -1..1 are clipped. With one output
// channel the first two input channels are mixed; with more output channels than input
// channels the extra ones are silent.
void ConvertFrames(const double* in, int inChannels, int frames, SampleFormat format,
                   int outChannels, void* out);

}  // namespace output_common
