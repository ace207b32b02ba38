/*
 * Builds the engine's gain lookup, a closure that owns the cache and the tag reader. It asks the
 * tags first, then the cache entry matching the file's current stamp, and otherwise returns a
 * default GainInfo.
 */
#include "replaygain/gain_lookup.h"

#include "plugin_host/plugin_host.h"
#include "replaygain/gain_cache.h"

namespace replaygain {

playback::GainInfo ReadTagGains(const std::string& path) {
    // The tags start at NaN, so a field that ReadGainTags leaves unset reads as not measured.
    quorvel::GainTags tags{NAN, NAN, NAN, NAN};
    playback::GainInfo info;
    if (!host::ReadGainTags(path.c_str(), tags)) return info;
    info.trackGainDb = tags.trackGainDb;
    info.trackPeak = tags.trackPeak;
    info.albumGainDb = tags.albumGainDb;
    info.albumPeak = tags.albumPeak;
    return info;
}

playback::GainLookup MakeGainLookup(std::shared_ptr<const GainCache> cache,
                                    TagGainReader readTags) {
    return [cache = std::move(cache), readTags = std::move(readTags)](const std::string& path) {
        try {
            if (readTags) {
                const playback::GainInfo tagged = readTags(path);
                // Tags that give only peaks do not count; the cache is asked instead.
                if (tagged.HasTrack() || tagged.HasAlbum()) return tagged;
            }
            if (cache)
                if (auto stored = cache->Find(path)) return *stored;
        } catch (...) {
            // Out of memory while copying a path: the track plays at the default gain.
        }
        return playback::GainInfo{};
    };
}

}  // namespace replaygain
