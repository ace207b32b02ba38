/*
 * Maps libsndfile's channel map onto the speakers that decoders::StereoMix folds to stereo.
 * ChannelLayout asks libsndfile for the map of an open file. SpeakersOf turns each position into a
 * speaker through SpeakerOf and refuses the whole map when any position has no speaker or when the
 * left or right side would get nothing. Whenever the map is missing or refused, the file falls
 * back to WAVE channel order for its channel count.
 */
#include "channel_map.h"

#include <algorithm>
#include <optional>

namespace sndfile {

using decoders::Speaker;

namespace {

// Height positions and the "of centre" positions fold onto the nearest ear-level speaker; any
// position not listed gives nullopt.
std::optional<Speaker> SpeakerOf(int position) {
    switch (position) {
        case SF_CHANNEL_MAP_MONO:
        case SF_CHANNEL_MAP_CENTER:
        case SF_CHANNEL_MAP_FRONT_CENTER:
        case SF_CHANNEL_MAP_TOP_CENTER:
        case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
            return Speaker::Center;
        case SF_CHANNEL_MAP_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
        case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
            return Speaker::FrontL;
        case SF_CHANNEL_MAP_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
        case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
            return Speaker::FrontR;
        case SF_CHANNEL_MAP_REAR_CENTER:
        case SF_CHANNEL_MAP_TOP_REAR_CENTER:
            return Speaker::BackCenter;
        case SF_CHANNEL_MAP_REAR_LEFT:
        case SF_CHANNEL_MAP_TOP_REAR_LEFT:
            return Speaker::BackL;
        case SF_CHANNEL_MAP_REAR_RIGHT:
        case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
            return Speaker::BackR;
        case SF_CHANNEL_MAP_SIDE_LEFT:
            return Speaker::SideL;
        case SF_CHANNEL_MAP_SIDE_RIGHT:
            return Speaker::SideR;
        case SF_CHANNEL_MAP_LFE:
            return Speaker::Lfe;
        default:
            return std::nullopt;
    }
}

// True when at least one speaker of `layout` belongs to `side`; an empty layout reaches no side.
bool Reaches(const std::vector<Speaker>& layout, std::initializer_list<Speaker> side) {
    return std::any_of(layout.begin(), layout.end(), [side](Speaker s) {
        return std::find(side.begin(), side.end(), s) != side.end();
    });
}

}  // namespace

std::vector<Speaker> SpeakersOf(const std::vector<int>& map) {
    std::vector<Speaker> layout;
    for (int position : map) {
        const std::optional<Speaker> speaker = SpeakerOf(position);
        // One unknown position discards the whole map, since a partial layout would misplace the
        // channels after it.
        if (!speaker) return {};
        layout.push_back(*speaker);
    }
    // The fold scales each side by the sum of what reaches it: a side nothing reaches would
    // be divided by zero.
    using enum Speaker;
    // Centre and the back-centre speaker feed both sides, so a mono map {MONO} passes, while
    // {LEFT, LFE} reaches nothing on the right and is refused.
    if (!Reaches(layout, {FrontL, Center, BackL, BackCenter, SideL}) ||
        !Reaches(layout, {FrontR, Center, BackR, BackCenter, SideR})) {
        return {};
    }
    return layout;
}

std::vector<Speaker> ChannelLayout(SNDFILE* file, int channels) {
    // One int per channel; sf_command takes the buffer's size in bytes.
    std::vector<int> map(static_cast<std::size_t>(channels));
    const int size = static_cast<int>(map.size() * sizeof(int));
    // The map is used only when libsndfile reports one; an empty layout from SpeakersOf also falls
    // through to the fallback.
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), size) == SF_TRUE) {
        std::vector<Speaker> layout = SpeakersOf(map);
        if (!layout.empty()) return layout;
    }
    return decoders::WaveOrder(channels);
}

}  // namespace sndfile
