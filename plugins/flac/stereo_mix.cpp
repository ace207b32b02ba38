/*
 * Builds a left and a right gain for each channel of a FLAC channel count, then folds blocks of
 * integer sample planes into interleaved stereo doubles. The constructor fixes the gains once from
 * FLAC's channel order. Each mix call then appends two values per frame after whatever the vector
 * already held.
 */
#include "stereo_mix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace flac {

namespace {
// Center goes to both sides at this gain, which keeps its total power: 0.7071² + 0.7071² = 1.
constexpr double kHalfPower = 0.70710678118654752;  // -3 dB

enum Speaker { FrontL, FrontR, Center, Lfe, BackL, BackR, BackCenter, SideL, SideR };

// FLAC's fixed channel orders for 3 to 8 channels.
std::vector<Speaker> Layout(int channels) {
    // Any count of 8 or more takes the 8-channel order. A ninth channel gets no gain and so is not
    // heard.
    switch (channels) {
        case 3:
            return {FrontL, FrontR, Center};
        case 4:
            return {FrontL, FrontR, BackL, BackR};
        case 5:
            return {FrontL, FrontR, Center, BackL, BackR};
        case 6:
            return {FrontL, FrontR, Center, Lfe, BackL, BackR};
        case 7:
            return {FrontL, FrontR, Center, Lfe, BackCenter, SideL, SideR};
        default:
            return {FrontL, FrontR, Center, Lfe, BackL, BackR, SideL, SideR};
    }
}

// Gives the raw share of `s` on each side; the constructor divides these by each side's sum.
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

StereoMix::StereoMix(int channels) {
    if (channels <= 2) {
        // Mono goes to both sides at full level; stereo passes through.
        left_ = channels == 1 ? std::vector<double>{1.0} : std::vector<double>{1.0, 0.0};
        right_ = channels == 1 ? std::vector<double>{1.0} : std::vector<double>{0.0, 1.0};
        return;
    }
    for (Speaker s : Layout(channels)) {
        double l = 0, r = 0;
        Gains(s, l, r);
        left_.push_back(l);
        right_.push_back(r);
    }
    // Scale each side by the sum of its gains, so that every channel at full scale at once
    // cannot clip; a signal present on all channels keeps its level.
    const double leftSum = std::accumulate(left_.begin(), left_.end(), 0.0);
    const double rightSum = std::accumulate(right_.begin(), right_.end(), 0.0);
    for (double& g : left_) g /= leftSum;
    for (double& g : right_) g /= rightSum;
}

void StereoMix::mix(const int32_t* const* planes, int channels, std::size_t frames, int bits,
                    std::vector<double>& out) const {
    // Maps a signed sample of `bits` bits into [-1, 1): for 16 bits the scale is 2^-15, so -32768
    // becomes -1.0.
    const double scale = std::ldexp(1.0, 1 - bits);
    const std::size_t start = out.size();
    out.resize(start + frames * 2);
    double* o = out.data() + start;
    // Mono and stereo skip the gain vectors and copy the scaled samples straight through.
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) o[2 * i] = o[2 * i + 1] = planes[0][i] * scale;
        return;
    }
    if (channels == 2) {
        for (std::size_t i = 0; i < frames; ++i) {
            o[2 * i] = planes[0][i] * scale;
            o[2 * i + 1] = planes[1][i] * scale;
        }
        return;
    }
    // Clamping to the gains' size keeps `c` inside left_ and right_; planes past it are ignored.
    const int used = std::min<int>(channels, static_cast<int>(left_.size()));
    for (std::size_t i = 0; i < frames; ++i) {
        double l = 0, r = 0;
        for (int c = 0; c < used; ++c) {
            // The sum is taken in double on the raw integers, and the scale is applied once per
            // frame.
            l += planes[c][i] * left_[c];
            r += planes[c][i] * right_[c];
        }
        o[2 * i] = l * scale;
        o[2 * i + 1] = r * scale;
    }
}

}  // namespace flac
