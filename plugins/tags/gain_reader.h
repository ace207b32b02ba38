// The "rgain" reader: the ReplayGain tags of a file in a format this plugin owns, read
// without the audio properties, the pictures or the checksum the tag reader computes, so
// that it costs little when a track starts.
#pragma once

#include <quorvel_plugin.h>

namespace tags {

// 1 with `out` filled (NaN where a value is missing or implausible) when the file is one
// the tag reader would read; 0 otherwise (not a regular file, a format this plugin does not
// own, a structure beyond bounds, or TagLib cannot parse it). Never throws.
int ReadGainTags(const char* path, quorvel::GainTags* out) noexcept;

}  // namespace tags
