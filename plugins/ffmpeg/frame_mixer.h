// Folding decoded AVFrames of any sample format and channel layout into stereo doubles.
#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "stereo_mix.h"

namespace ffmpeg_backend {

// The speakers of `layout`: by name for a layout that names its channels, else WAVE order.
// Empty when the layout has no channels or more than media_limits allows.
std::vector<decoders::Speaker> SpeakersOf(const AVChannelLayout& layout);

class FrameMixer {
  public:
    FrameMixer() = default;
    ~FrameMixer();
    FrameMixer(const FrameMixer&) = delete;
    FrameMixer& operator=(const FrameMixer&) = delete;

    // Appends frames [skip, skip + count) of `frame` to `out` as stereo. False when the
    // frame's sample format is not one decoders produce, or its channel count is not
    // plausible; the mix follows a change of the frame's layout.
    bool mix(const AVFrame& frame, std::size_t skip, std::size_t count, std::vector<double>& out);

  private:
    bool follow(const AVChannelLayout& layout);
    bool mixPlanar(const AVFrame& frame, std::size_t skip, std::size_t count,
                   std::vector<double>& out);
    bool mixInterleaved(const AVFrame& frame, std::size_t skip, std::size_t count,
                        std::vector<double>& out);

    std::unique_ptr<decoders::StereoMix> mix_;
    AVChannelLayout layout_{};
    // Samples converted to a type StereoMix takes.
    std::vector<int32_t> ints_;
    std::vector<float> floats_;
};

}  // namespace ffmpeg_backend
