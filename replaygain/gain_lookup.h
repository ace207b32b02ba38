// Where the engine finds a file's gain information: the file's own tags when they give a
// track or an album gain, else the loudness cache, else nothing (all NaN).
#pragma once

#include <functional>
#include <memory>

#include "playback/replay_gain.h"

namespace replaygain {

class GainCache;

// Reads a file's gain tags; the plugin host's by default. Must not throw.
using TagGainReader = std::function<playback::GainInfo(const std::string& path)>;
playback::GainInfo ReadTagGains(const std::string& path);

// The lookup keeps `cache` alive (it may be null: tags only). Any thread; never throws.
playback::GainLookup MakeGainLookup(std::shared_ptr<const GainCache> cache,
                                    TagGainReader readTags = ReadTagGains);

}  // namespace replaygain
