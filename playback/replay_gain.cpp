/*
 * Turns settings-file values into PlaybackSettings and computes the linear factor a track is
 * scaled by: the chosen tag gain plus preamp, converted from dB and lowered so the peak stays
 * within full scale, or the default gain when no tag gain is given.
 */
#include "playback/replay_gain.h"

#include <algorithm>

#include "settings/settings_file.h"

namespace playback {
namespace {

constexpr char kSection[] = "preferences";

double ClampedDb(const SettingsFile& settings, const char* key) {
    const int value = settings.ReadInt(kSection, key, 0);
    return std::clamp(value, kMinPreampDb, kMaxPreampDb);
}

double DbToFactor(double db) {
    return std::pow(10.0, db / 20.0);
}

}  // namespace

PlaybackSettings ReadPlaybackSettings(const SettingsFile& settings) {
    PlaybackSettings s;
    s.gapless = settings.ReadInt(kSection, kGaplessKey, 1) != 0;
    const int mode = settings.ReadInt(kSection, kReplayGainModeKey, 0);
    s.replayGainMode = mode >= 0 && mode <= 3 ? static_cast<ReplayGainMode>(mode)
                                              : ReplayGainMode::kOff;
    s.preampDb = ClampedDb(settings, kReplayGainPreampKey);
    s.defaultDb = ClampedDb(settings, kReplayGainDefaultKey);
    s.preventClipping = settings.ReadInt(kSection, kReplayGainPreventClippingKey, 1) != 0;
    return s;
}

double GainFactor(const GainInfo& info, const PlaybackSettings& settings, bool shuffleOn) {
    ReplayGainMode mode = settings.replayGainMode;
    if (mode == ReplayGainMode::kOff) return 1.0;
    if (mode == ReplayGainMode::kAlbumUnlessShuffle) {
        mode = shuffleOn ? ReplayGainMode::kTrack : ReplayGainMode::kAlbum;
    }
    // Album mode uses the album gain when present, else the track gain; track mode uses the album
    // gain only when the track gain is missing.
    const bool album = mode == ReplayGainMode::kAlbum ? info.HasAlbum() : !info.HasTrack();
    const double gain = album ? info.albumGainDb : info.trackGainDb;
    if (!std::isfinite(gain)) return DbToFactor(settings.defaultDb);
    // Example: gain -6 dB with preamp +3 dB gives 10^(-3/20), about 0.708.
    double factor = DbToFactor(gain + settings.preampDb);
    if (settings.preventClipping) {
        double peak = album ? info.albumPeak : info.trackPeak;
        if (!(peak > 0.0)) peak = album ? info.trackPeak : info.albumPeak;
        // Example: factor 1.5 with peak 0.9 gives 1.35, above 1, so the factor becomes 1/0.9,
        // about 1.11.
        if (peak > 0.0 && std::isfinite(peak) && factor * peak > 1.0) factor = 1.0 / peak;
    }
    return factor;
}

}  // namespace playback
