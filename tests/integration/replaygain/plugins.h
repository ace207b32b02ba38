// The shipped plugins loaded once through the host for the whole test program, and tone
// files at a given level.
#pragma once

#include <string>

#include "audio_fixtures.h"

namespace replaygain_tests {

// Loads the plugins on first use; false when none could be loaded.
bool PluginsLoaded();

// A 1 kHz stereo FLAC tone of `seconds` at `dbfs` (peak, dB below full scale), 44.1 kHz.
std::string WriteLevelTone(const quorvel::fixtures::TempDir& dir, const std::string& name,
                           double dbfs, double seconds);

}  // namespace replaygain_tests
