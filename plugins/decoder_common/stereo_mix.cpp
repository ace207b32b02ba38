/*
 * Builds a left and a right gain for each input channel from a speaker layout, then uses them to
 * fold decoded audio into interleaved stereo doubles. WaveOrder and VorbisOrder choose a speaker
 * list by channel count for the constructor. The four public mix entry points each pass a lambda
 * that reads channel c of frame i, plus an integer-to-float scale, to mixWith, which appends to
 * the caller's vector.
 */
#include "stereo_mix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace decoders {

using enum Speaker;

namespace {
// Its square is one half, so a speaker split equally to both sides keeps its power.
constexpr double kHalfPower = 0.70710678118654752;  // -3 dB

// Each speaker's gain before the constructor normalises: the front pair at full level to its own
// side, back and side speakers at half power to their own side, back centre at 0.5 to each.
void Gains(Speaker s, double& left, double& right) {
    switch (s) {
        case FrontL:
            left = 1, right = 0;
            break;
        case FrontR:
            left = 0, right = 1;
            break;
        case Center:
            left = right = kHalfPower;
            break;
        case Lfe:
            left = right = 0;
            break;  // most downmixes drop it; it only adds rumble
        case BackL:
        case SideL:
            left = kHalfPower, right = 0;
            break;
        case BackR:
        case SideR:
            left = 0, right = kHalfPower;
            break;
        case BackCenter:
            left = right = 0.5;
            break;
    }
}
}  // namespace

namespace {
// The layouts of 1 to 8 channels, by channel count.
using Layouts = std::array<std::vector<Speaker>, 8>;

// Indexed by channel count minus one; the seven-channel layout puts a back centre ahead of the
// side pair.
const Layouts kWaveLayouts = {{
    {Center},
    {FrontL, FrontR},
    {FrontL, FrontR, Center},
    {FrontL, FrontR, BackL, BackR},
    {FrontL, FrontR, Center, BackL, BackR},
    {FrontL, FrontR, Center, Lfe, BackL, BackR},
    {FrontL, FrontR, Center, Lfe, BackCenter, SideL, SideR},
    {FrontL, FrontR, Center, Lfe, BackL, BackR, SideL, SideR},
}};

// Here the centre sits between the front pair and the LFE comes last, so the same count gives a
// different speaker per index than the WAVE table.
const Layouts kVorbisLayouts = {{
    {Center},
    {FrontL, FrontR},
    {FrontL, Center, FrontR},
    {FrontL, FrontR, BackL, BackR},
    {FrontL, Center, FrontR, BackL, BackR},
    {FrontL, Center, FrontR, BackL, BackR, Lfe},
    {FrontL, Center, FrontR, SideL, SideR, BackCenter, Lfe},
    {FrontL, Center, FrontR, SideL, SideR, BackL, BackR, Lfe},
}};

// Counts outside 1..8 are clamped into that range; the decoders refuse such files first.
const std::vector<Speaker>& LayoutOf(const Layouts& layouts, int channels) {
    // A count of 0 gets the mono layout, and 9 gets the eight-channel one.
    return layouts[static_cast<std::size_t>(std::clamp(channels, 1, 8) - 1)];
}
}  // namespace

std::vector<Speaker> WaveOrder(int channels) {
    return LayoutOf(kWaveLayouts, channels);
}

std::vector<Speaker> VorbisOrder(int channels) {
    return LayoutOf(kVorbisLayouts, channels);
}

StereoMix::StereoMix(std::vector<Speaker> layout) {
    const std::size_t channels = layout.size();
    // One or two channels skip the gain table and normalisation; mixWith handles them in its own
    // loops.
    if (channels <= 2) {
        // Mono goes to both sides at full level; stereo passes through.
        left_ = channels == 1 ? std::vector<double>{1.0} : std::vector<double>{1.0, 0.0};
        right_ = channels == 1 ? std::vector<double>{1.0} : std::vector<double>{0.0, 1.0};
        return;
    }
    for (Speaker s : layout) {
        double l = 0, r = 0;
        Gains(s, l, r);
        left_.push_back(l);
        right_.push_back(r);
    }
    // Scale each side by the sum of its gains, so that every channel at full scale at once
    // cannot clip; a signal present on all channels keeps its level.
    const double leftSum = std::accumulate(left_.begin(), left_.end(), 0.0);
    const double rightSum = std::accumulate(right_.begin(), right_.end(), 0.0);
    // For 5.1 in WAVE order the left gains are 1, 0.707 and 0.707 (front, centre, back), which sum
    // to 2.414, so front left ends near 0.414.
    for (double& g : left_) g /= leftSum;
    for (double& g : right_) g /= rightSum;
}

template <class Sample>
void StereoMix::mixWith(Sample sample, std::size_t frames, double scale,
                        std::vector<double>& out) const {
    // Earlier contents of `out` stay in place; the new frames go after them.
    const std::size_t start = out.size();
    out.resize(start + frames * 2);
    double* o = out.data() + start;
    const int channels = this->channels();
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) o[2 * i] = o[2 * i + 1] = sample(0, i) * scale;
        return;
    }
    if (channels == 2) {
        for (std::size_t i = 0; i < frames; ++i) {
            o[2 * i] = sample(0, i) * scale;
            o[2 * i + 1] = sample(1, i) * scale;
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        double l = 0, r = 0;
        for (int c = 0; c < channels; ++c) {
            const double v = sample(c, i);
            l += v * left_[c];
            r += v * right_[c];
        }
        o[2 * i] = l * scale;
        o[2 * i + 1] = r * scale;
    }
}

void StereoMix::mix(const int32_t* const* planes, std::size_t frames, int bits,
                    std::vector<double>& out) const {
    // A scale of 2^(1-bits) maps full-scale integers to about ±1: with 16 bits it is 1/32768.
    mixWith([planes](int c, std::size_t i) { return static_cast<double>(planes[c][i]); }, frames,
            std::ldexp(1.0, 1 - bits), out);
}

void StereoMix::mix(const float* const* planes, std::size_t frames,
                    std::vector<double>& out) const {
    mixWith([planes](int c, std::size_t i) { return static_cast<double>(planes[c][i]); }, frames,
            1.0, out);
}

void StereoMix::mixInterleaved(const float* samples, std::size_t frames,
                               std::vector<double>& out) const {
    // The interleave stride is the channel count, so sample c of frame i sits at i*stride+c.
    const std::size_t stride = left_.size();
    mixWith([samples, stride](int c, std::size_t i) {
        return static_cast<double>(samples[i * stride + static_cast<std::size_t>(c)]);
    }, frames, 1.0, out);
}

void StereoMix::mixInterleaved(const int32_t* samples, std::size_t frames, int bits,
                               std::vector<double>& out) const {
    const std::size_t stride = left_.size();
    mixWith([samples, stride](int c, std::size_t i) {
        return static_cast<double>(samples[i * stride + static_cast<std::size_t>(c)]);
    }, frames, std::ldexp(1.0, 1 - bits), out);
}

}  // namespace decoders
