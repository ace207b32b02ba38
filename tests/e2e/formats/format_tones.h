// One tone file of every format the player plays, made by the real encoders (libFLAC, LAME
// and the ffmpeg and wavpack tools), for the end-to-end tests that play them or scan a
// folder of them.
#pragma once

#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace format_tests {

struct FormatTone {
    std::string format;     // "AAC in MP4", for messages
    std::string extension;  // ".m4a"
    int sampleRate;         // of the file
    // Writes the tone to `path`; false when the encoder is missing or fails.
    bool (*write)(const std::string& path, const quorvel::fixtures::ToneSpec& tone);
};

// Every format, one row each; several rows share an extension (AAC and ALAC, ".m4a").
const std::vector<FormatTone>& FormatTones();

}  // namespace format_tests
