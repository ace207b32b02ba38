// ReplayGain and gapless settings, and the gain a track plays at.
//
// A file's gain information comes from its tags (through the tag plugins) or, for files
// that carry none, from the program's own loudness cache ("Scan ReplayGain"). Gains are in
// dB relative to the ReplayGain reference (-18 LUFS); peaks are linear sample peaks
// (1.0 = full scale). The engine multiplies a track's samples by its factor as they are
// decoded, before the volume, so the volume slider keeps its meaning and a gapless join
// changes the gain exactly at the first sample of the next track.
#pragma once

#include <cmath>
#include <functional>
#include <string>

class SettingsFile;

namespace playback {

inline constexpr char kGaplessKey[] = "gapless";
inline constexpr char kReplayGainModeKey[] = "replaygain_mode";
inline constexpr char kReplayGainPreampKey[] = "replaygain_preamp_db";
inline constexpr char kReplayGainDefaultKey[] = "replaygain_default_db";
inline constexpr char kReplayGainPreventClippingKey[] = "replaygain_prevent_clipping";
inline constexpr int kMinPreampDb = -15;
inline constexpr int kMaxPreampDb = 15;

enum class ReplayGainMode {
    kOff = 0,
    kTrack = 1,
    kAlbum = 2,
    kAlbumUnlessShuffle = 3,  // album, but track while shuffle is on
};

// What one file says about its loudness. NaN means "not given".
struct GainInfo {
    double trackGainDb = NAN;
    double trackPeak = NAN;
    double albumGainDb = NAN;
    double albumPeak = NAN;

    bool HasTrack() const { return std::isfinite(trackGainDb); }
    bool HasAlbum() const { return std::isfinite(albumGainDb); }
};

struct PlaybackSettings {
    bool gapless = true;
    ReplayGainMode replayGainMode = ReplayGainMode::kOff;
    double preampDb = 0.0;   // added to tagged gains
    double defaultDb = 0.0;  // the gain of files without gain information
    bool preventClipping = true;
};

// Reads the [preferences] keys above; out-of-range values are clamped, unknown modes are
// off.
PlaybackSettings ReadPlaybackSettings(const SettingsFile& settings);

// The linear factor a track plays at. Track mode falls back to the album gain and album
// mode to the track gain; a file with neither plays at the default gain (the preamp is not
// added to it). With preventClipping the factor is lowered so that the chosen peak (or the
// other one when the chosen is missing) stays at or below full scale. Mode off gives 1.
double GainFactor(const GainInfo& info, const PlaybackSettings& settings, bool shuffleOn);

// Finds the gain information of a file; any thread. Must not throw.
using GainLookup = std::function<GainInfo(const std::string& path)>;

}  // namespace playback
