// The desktop's volume scale (0.0 silent .. 1.0 full) against the player's decibels
// (-150 .. 0 dB).
//
// The curve is the cube law the desktop's own mixers use: amplitude = volume^3, so
// dB = 60 * log10(volume). Half-way on a desktop slider is -18 dB, which sounds about half
// as loud, and each 2 dB step of the player's Volume +/- commands is a similar step on the
// desktop's slider wherever it stands. Volumes at or below 10^(-150/60) (about 0.0032)
// are the player's floor, -150 dB, which reads back as exactly 0.0.
#pragma once

namespace desktop {

// The player's volume for a desktop volume. Below 0 is 0 (silence) and above 1 is 1 (the
// player does not amplify); NaN gives -150 dB (callers reject it before).
double DecibelsForVolume(double volume);

// The desktop volume for the player's decibels: 0.0 at -150 dB (the floor), 1.0 at 0 dB.
double VolumeForDecibels(double decibels);

}  // namespace desktop
