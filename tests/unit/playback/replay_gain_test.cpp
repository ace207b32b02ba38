// The factor a track plays at: the mode picks the gain (falling back to the other one, then
// to the default), the preamp is added to tagged gains only, and the clipping guard keeps
// the tagged peak at full scale.
#include <gtest/gtest.h>

#include <cmath>

#include "playback/replay_gain.h"

namespace playback {
namespace {

// Stands for a gain or peak the tags do not carry; the fallback cases below depend on GainFactor
// reading this NaN as missing rather than as a value.
constexpr double kNone = NAN;

// Turns decibels into a linear amplitude factor, 10^(dB/20): Db(-6) is about 0.501 and Db(6) about
// 1.995.
double Db(double db) { return std::pow(10.0, db / 20.0); }

// Arguments go in the order track gain, track peak, album gain, album peak; peaks are linear
// amplitudes where 1.0 is full scale.
GainInfo Info(double trackDb, double trackPeak, double albumDb, double albumPeak) {
    GainInfo info;
    info.trackGainDb = trackDb;
    info.trackPeak = trackPeak;
    info.albumGainDb = albumDb;
    info.albumPeak = albumPeak;
    return info;
}

struct FactorCase {
    const char* name;
    ReplayGainMode mode;
    GainInfo info;
    bool shuffle;
    double preampDb;
    double defaultDb;
    bool preventClipping;
    double expected;
};

using M = ReplayGainMode;
// Because these peaks are low, kBoth and kTrackOnly never trigger the clipping guard at preamp 0:
// Db(-6) * 0.5 and Db(-3) * 0.8 both stay below 1.
const GainInfo kBoth = Info(-6, 0.5, -3, 0.8);
const GainInfo kTrackOnly = Info(-6, 0.5, kNone, kNone);
const GainInfo kAlbumOnly = Info(kNone, kNone, -3, 0.8);
const GainInfo kUntagged = Info(kNone, kNone, kNone, kNone);

// The guard cases work out as follows. +6 dB is about 1.995, and 1.995 * 0.9 is about 1.80, which
// is above full scale, so the factor becomes 1 / 0.9, about 1.111. A gain of -3 dB plus a 9 dB
// preamp gives the same +6 dB. In album mode +4 dB is about 1.585; with no album peak the track
// peak 0.9 gives about 1.43, so the factor is lowered too. A gain of +2 dB with peak 0.5 gives
// about 0.63, so it is kept.
const FactorCase kCases[] = {
    {"off ignores tags", M::kOff, kBoth, false, 5, 0, true, 1.0},
    {"off ignores the default", M::kOff, kUntagged, false, 0, -6, true, 1.0},
    {"track", M::kTrack, kBoth, false, 0, 0, true, Db(-6)},
    {"album", M::kAlbum, kBoth, false, 0, 0, true, Db(-3)},
    {"track falls back to album", M::kTrack, kAlbumOnly, false, 0, 0, true, Db(-3)},
    {"album falls back to track", M::kAlbum, kTrackOnly, false, 0, 0, true, Db(-6)},
    {"album unless shuffle, in order", M::kAlbumUnlessShuffle, kBoth, false, 0, 0, true, Db(-3)},
    {"album unless shuffle, shuffled", M::kAlbumUnlessShuffle, kBoth, true, 0, 0, true, Db(-6)},
    {"shuffle alone changes nothing", M::kAlbum, kBoth, true, 0, 0, true, Db(-3)},
    {"preamp added", M::kTrack, kBoth, false, 4, 0, true, Db(-2)},
    {"untagged plays the default without preamp", M::kTrack, kUntagged, false, 4, -7, true,
     Db(-7)},
    {"untagged in album mode", M::kAlbum, kUntagged, false, 0, 3, true, Db(3)},
    {"peak lowers a boost", M::kTrack, Info(6, 0.9, kNone, kNone), false, 0, 0, true, 1 / 0.9},
    {"no guard, no lowering", M::kTrack, Info(6, 0.9, kNone, kNone), false, 0, 0, false, Db(6)},
    {"guard uses the other peak when the chosen one is missing", M::kAlbum,
     Info(-1, 0.9, 4, kNone), false, 0, 0, true, 1 / 0.9},
    {"a boost that stays below full scale is kept", M::kTrack, Info(2, 0.5, kNone, kNone), false,
     0, 0, true, Db(2)},
    {"preamp pushing past the peak is lowered", M::kTrack, Info(-3, 0.9, kNone, kNone), false, 9,
     0, true, 1 / 0.9},
    {"no peak at all, no lowering", M::kTrack, Info(6, kNone, kNone, kNone), false, 0, 0, true,
     Db(6)},
};

// Each case starts from default PlaybackSettings and overrides only these four fields; the 1e-12
// tolerance absorbs pow rounding on both sides.
TEST(ReplayGainFactor, ModesFallbacksPreampAndClippingGuard) {
    for (const FactorCase& c : kCases) {
        PlaybackSettings settings;
        settings.replayGainMode = c.mode;
        settings.preampDb = c.preampDb;
        settings.defaultDb = c.defaultDb;
        settings.preventClipping = c.preventClipping;
        EXPECT_NEAR(GainFactor(c.info, settings, c.shuffle), c.expected, 1e-12) << c.name;
    }
}

}  // namespace
}  // namespace playback
