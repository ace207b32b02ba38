// The speakers of a WavPack file's channels from its WAVE channel mask: the channels take
// the mask's speakers in bit order. WAVE order when the mask names fewer speakers than there
// are channels or leaves a side silent.
#pragma once

#include <cstdint>
#include <vector>

#include "stereo_mix.h"

namespace wavpack {

std::vector<decoders::Speaker> LayoutOfMask(uint32_t mask, int channels);

}  // namespace wavpack
