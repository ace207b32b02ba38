// Folding any FLAC channel layout (1 to 8 channels, in FLAC's channel order) into stereo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flac {

class StereoMix {
  public:
    explicit StereoMix(int channels);

    // Appends `frames` stereo frames made from planar integer samples of `bits` bits.
    void mix(const int32_t* const* planes, int channels, std::size_t frames, int bits,
             std::vector<double>& out) const;

  private:
    // Gain of each input channel into the left and right output.
    std::vector<double> left_;
    std::vector<double> right_;
};

}  // namespace flac
