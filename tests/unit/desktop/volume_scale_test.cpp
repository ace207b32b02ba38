/*
 * Tests the two-way mapping between a desktop volume and the player's decibels. Decibels are ten
 * times the base-2 logarithm of the volume, clamped to the range -150 to 0, with NaN taken to the
 * floor, and converting the decibels back gives the volume again.
 */
#include "desktop/volume_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using desktop::DecibelsForVolume;
using desktop::VolumeForDecibels;

TEST(VolumeScale, HalvingTheDesktopVolumeLowersTheDecibelsByTenAndTheEndsClamp) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double volume;
        double decibels;
    } cases[] = {
        {1.0, 0.0},     {0.5, -10.0},   {0.25, -20.0}, {0.1, -33.2193}, {0.001, -99.6578},
        {0.0, -150.0},  {1e-5, -150.0},  // below the floor
        {-3.0, -150.0}, {-inf, -150.0}, {7.0, 0.0},    {inf, 0.0},      {std::nan(""), -150.0},
    };
    // For example, 0.1 gives 10·log2(0.1) = -33.2193 and 0.001 gives -99.6578; both lie inside the
    // range and are not clamped.
    for (const Case& c : cases)
        EXPECT_NEAR(DecibelsForVolume(c.volume), c.decibels, 1e-4) << c.volume;
}

TEST(VolumeScale, DecibelsReadBackAsTheVolumeThatSetThem) {
    EXPECT_EQ(VolumeForDecibels(0.0), 1.0);
    EXPECT_EQ(VolumeForDecibels(3.0), 1.0);
    EXPECT_EQ(VolumeForDecibels(-150.0), 0.0);
    EXPECT_EQ(VolumeForDecibels(-200.0), 0.0);
    EXPECT_EQ(VolumeForDecibels(std::nan("")), 0.0);
    for (double volume = 0.005; volume < 1.0; volume += 0.0173)
        EXPECT_NEAR(VolumeForDecibels(DecibelsForVolume(volume)), volume, 1e-12);
    // The player's 2 dB steps stay steps on the desktop's scale.
    EXPECT_LT(VolumeForDecibels(-2.0), 1.0);
    // -148 dB lies just above the -150 floor and still reads back as a volume above zero.
    EXPECT_GT(VolumeForDecibels(-148.0), 0.0);
}

}  // namespace
