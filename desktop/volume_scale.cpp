/*
 * Converts between the desktop's 0..1 volume and the player's decibels on a curve of 10 dB per
 * halving, clamping both ends; 0.5 gives -10 dB.
 */
#include "desktop/volume_scale.h"

#include <cmath>

#include "playback/player.h"

namespace desktop {

namespace {

constexpr double kDecibelsPerHalving = 10.0;

}  // namespace

double DecibelsForVolume(double volume) {
    // Written as !(volume > 0) so that NaN also takes the floor.
    if (!(volume > 0.0)) return playback::kMinVolumeDecibels;
    if (volume >= 1.0) return playback::kMaxVolumeDecibels;
    double decibels = kDecibelsPerHalving * std::log2(volume);
    return decibels < playback::kMinVolumeDecibels ? playback::kMinVolumeDecibels : decibels;
}

double VolumeForDecibels(double decibels) {
    // Here too, NaN falls to 0.0.
    if (!(decibels > playback::kMinVolumeDecibels)) return 0.0;
    if (decibels >= playback::kMaxVolumeDecibels) return 1.0;
    return std::exp2(decibels / kDecibelsPerHalving);
}

}  // namespace desktop
