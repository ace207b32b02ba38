// Seeds for the decoders of the formats the tests encode with the ffmpeg and wavpack tools
// (fixtures::EncodeTone): <folder>/<plugin>/* for vorbis, opus, sndfile, wavpack and ffmpeg,
// and each file again, tagged, as a tags input in <folder>/tags/.
#pragma once

#include <string>

namespace fuzz {

// False when a file could not be made (a tool missing or failing); the others are written.
bool WriteEncodedSeeds(const std::string& root);

}  // namespace fuzz
