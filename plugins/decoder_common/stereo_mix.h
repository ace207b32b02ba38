// Folding any channel layout of 1 to 8 channels into stereo, whatever the sample type the
// format's library hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoders {

enum class Speaker { FrontL, FrontR, Center, Lfe, BackL, BackR, BackCenter, SideL, SideR };

// The speakers of `channels` (1..8) channels in WAVE order (also FLAC's and WavPack's
// default): front left, front right, centre, LFE, back left, back right, ...
std::vector<Speaker> WaveOrder(int channels);
// The same in Vorbis order (also Opus's mapping family 1): front left, centre, front right,
// ...
std::vector<Speaker> VorbisOrder(int channels);

class StereoMix {
  public:
    // Mono goes to both sides at full level and stereo passes through; for more channels
    // each speaker adds to its side, the centre to both at -3 dB, the LFE to neither, and
    // each side is scaled so that every channel at full scale at once cannot clip.
    explicit StereoMix(std::vector<Speaker> layout);
    explicit StereoMix(int channels) : StereoMix(WaveOrder(channels)) {}

    int channels() const { return static_cast<int>(left_.size()); }

    // Each appends `frames` stereo frames to `out`; the input has channels() channels.
    // Planar integer samples of `bits` bits.
    void mix(const int32_t* const* planes, std::size_t frames, int bits,
             std::vector<double>& out) const;
    // Planar floats in -1..1.
    void mix(const float* const* planes, std::size_t frames, std::vector<double>& out) const;
    // Interleaved floats in -1..1.
    void mixInterleaved(const float* samples, std::size_t frames, std::vector<double>& out) const;
    // Interleaved integer samples of `bits` bits.
    void mixInterleaved(const int32_t* samples, std::size_t frames, int bits,
                        std::vector<double>& out) const;

  private:
    template <class Sample>
    void mixWith(Sample sample, std::size_t frames, double scale, std::vector<double>& out) const;

    // Gain of each input channel into the left and right output.
    std::vector<double> left_;
    std::vector<double> right_;
};

}  // namespace decoders
