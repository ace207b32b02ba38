#include "channel_mask.h"

#include <algorithm>
#include <array>

namespace wavpack {

using enum decoders::Speaker;

namespace {

// SPEAKER_FRONT_LEFT (bit 0) to SPEAKER_TOP_BACK_RIGHT (bit 17); the front pairs beside
// the centre and the height speakers fold like the speakers beneath them.
constexpr std::array<decoders::Speaker, 18> kSpeakerOfBit = {
    FrontL, FrontR, Center, Lfe,    BackL,  BackR,  FrontL, FrontR,     BackCenter,
    SideL,  SideR,  Center, FrontL, Center, FrontR, BackL,  BackCenter, BackR};

bool Reaches(const std::vector<decoders::Speaker>& layout,
             std::initializer_list<decoders::Speaker> side) {
    return std::any_of(layout.begin(), layout.end(), [side](decoders::Speaker s) {
        return std::find(side.begin(), side.end(), s) != side.end();
    });
}

}  // namespace

std::vector<decoders::Speaker> LayoutOfMask(uint32_t mask, int channels) {
    std::vector<decoders::Speaker> layout;
    for (std::size_t bit = 0; bit < kSpeakerOfBit.size(); ++bit) {
        if (static_cast<int>(layout.size()) == channels) break;
        if (mask & (1u << bit)) layout.push_back(kSpeakerOfBit[bit]);
    }
    // The fold scales each side by the sum of what reaches it: a side nothing reaches would
    // be divided by zero.
    if (static_cast<int>(layout.size()) != channels ||
        !Reaches(layout, {FrontL, Center, BackL, BackCenter, SideL}) ||
        !Reaches(layout, {FrontR, Center, BackR, BackCenter, SideR})) {
        return decoders::WaveOrder(channels);
    }
    return layout;
}

}  // namespace wavpack
