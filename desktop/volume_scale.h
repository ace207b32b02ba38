// The desktop's volume scale (0.0 silent .. 1.0 full) against the player's decibels
// (-150 .. 0 dB).
//
// The curve is the one of the player's own volume slider: halving the volume lowers it by
// 10 dB, which is heard as about half as loud, so volume = 2^(dB / 10) and
// dB = 10 * log2(volume): 1.0 is 0 dB, 0.5 is -10 dB, 0.25 is -20 dB. The desktop's sound
// menu and the transport strip's slider therefore stand at the same place. Volumes at or
// below 2^-15 (about 0.00003) are the player's floor, -150 dB, which reads back as 0.0.
#pragma once

namespace desktop {

// The player's volume for a desktop volume. Below 0 is 0 (silence) and above 1 is 1 (the
// player does not amplify); NaN gives -150 dB (callers reject it before).
double DecibelsForVolume(double volume);

// The desktop volume for the player's decibels: 0.0 at -150 dB (the floor), 1.0 at 0 dB.
double VolumeForDecibels(double decibels);

}  // namespace desktop
