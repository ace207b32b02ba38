#include "desktop/volume_scale.h"

#include <cmath>

#include "playback/player.h"

namespace desktop {

namespace {

constexpr double kDecibelsPerDecade = 60.0;  // 20 dB per decade of amplitude, cubed

}  // namespace

double DecibelsForVolume(double volume) {
    if (!(volume > 0.0)) return playback::kMinVolumeDecibels;
    if (volume >= 1.0) return playback::kMaxVolumeDecibels;
    double decibels = kDecibelsPerDecade * std::log10(volume);
    return decibels < playback::kMinVolumeDecibels ? playback::kMinVolumeDecibels : decibels;
}

double VolumeForDecibels(double decibels) {
    if (!(decibels > playback::kMinVolumeDecibels)) return 0.0;
    if (decibels >= playback::kMaxVolumeDecibels) return 1.0;
    return std::pow(10.0, decibels / kDecibelsPerDecade);
}

}  // namespace desktop
