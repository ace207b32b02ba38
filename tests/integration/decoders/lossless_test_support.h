// What the tests of the lossless decoder plugins (libsndfile's formats, WavPack) share:
// decoded tones compared value for value, seeks compared with playing through, and damaged
// files played to their end.
#pragma once

#include <quorvel_plugin.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace decoder_tests::lossless {

// Expects `pcm` (stereo, decoded without resampling) to be the tone's samples exactly (the
// first channel on the left, the last on the right), then only the zeros that fill the last
// block.
void ExpectExactTone(const std::vector<double>& pcm, const quorvel::fixtures::ToneSpec& tone);

// Expects reads after seeks to each of `seconds` (on the file's sample grid, read without
// resampling) to deliver exactly what playing through delivered there.
void ExpectSeeksExact(quorvel::PcmSource& source, const std::vector<double>& reference, double rate,
                      const std::vector<double>& seconds);

// Expects a source opened on a damaged file to declare at most `maxSeconds`, deliver no
// more than it declares, report its end on every read after it, and play again after a
// seek. The frames delivered.
std::size_t ExpectEndsCleanly(quorvel::PcmSource& source, double maxSeconds);

}  // namespace decoder_tests::lossless
