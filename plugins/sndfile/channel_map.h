// The speakers of a file's channels from libsndfile's channel map (WAVE_FORMAT_EXTENSIBLE's
// mask, AIFF's channel layout chunk), in WAVE order when the file has none or one that
// cannot be folded.
#pragma once

#include <sndfile.h>

#include <vector>

#include "stereo_mix.h"

namespace sndfile {

std::vector<decoders::Speaker> ChannelLayout(SNDFILE* file, int channels);

// The speakers of a map of SF_CHANNEL_MAP_* values; empty when one of them is no speaker
// (ambisonics, invalid) or the map leaves a side silent.
std::vector<decoders::Speaker> SpeakersOf(const std::vector<int>& map);

}  // namespace sndfile
