/*
 * Turns decoded AVFrames of any channel layout and sample format into stereo doubles through
 * decoders::StereoMix. SpeakersOf maps each channel of a layout to a StereoMix speaker and falls
 * back to WaveOrder when some channel cannot be placed. FrameMixer keeps a copy of the last layout
 * and rebuilds its StereoMix only when a frame's layout differs. It then copies the requested
 * range of samples, planar or interleaved, into integer or float scratch buffers and mixes from
 * those. Integer formats reach StereoMix with their bit depth, while float and double formats
 * reach it as floats.
 */
#include "frame_mixer.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "media_limits.h"

namespace ffmpeg_backend {
namespace {

using decoders::Speaker;

// Speakers beyond the ones StereoMix knows join the nearest one of its side.
bool SpeakerOf(AVChannel channel, Speaker& speaker) {
    // A channel not listed returns false, which makes SpeakersOf drop the names of the whole
    // layout.
    switch (channel) {
        case AV_CHAN_FRONT_LEFT:
        case AV_CHAN_FRONT_LEFT_OF_CENTER:
        case AV_CHAN_WIDE_LEFT:
        case AV_CHAN_TOP_FRONT_LEFT:
        case AV_CHAN_STEREO_LEFT:
            speaker = Speaker::FrontL;
            return true;
        case AV_CHAN_FRONT_RIGHT:
        case AV_CHAN_FRONT_RIGHT_OF_CENTER:
        case AV_CHAN_WIDE_RIGHT:
        case AV_CHAN_TOP_FRONT_RIGHT:
        case AV_CHAN_STEREO_RIGHT:
            speaker = Speaker::FrontR;
            return true;
        case AV_CHAN_FRONT_CENTER:
        case AV_CHAN_TOP_CENTER:
        case AV_CHAN_TOP_FRONT_CENTER:
            speaker = Speaker::Center;
            return true;
        case AV_CHAN_LOW_FREQUENCY:
        case AV_CHAN_LOW_FREQUENCY_2:
            speaker = Speaker::Lfe;
            return true;
        case AV_CHAN_BACK_LEFT:
        case AV_CHAN_TOP_BACK_LEFT:
            speaker = Speaker::BackL;
            return true;
        case AV_CHAN_BACK_RIGHT:
        case AV_CHAN_TOP_BACK_RIGHT:
            speaker = Speaker::BackR;
            return true;
        case AV_CHAN_BACK_CENTER:
        case AV_CHAN_TOP_BACK_CENTER:
            speaker = Speaker::BackCenter;
            return true;
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_SURROUND_DIRECT_LEFT:
            speaker = Speaker::SideL;
            return true;
        case AV_CHAN_SIDE_RIGHT:
        case AV_CHAN_SURROUND_DIRECT_RIGHT:
            speaker = Speaker::SideR;
            return true;
        default:
            return false;
    }
}

// Integer sample formats: the bits StereoMix scales by. 0 for the others.
int IntegerBits(AVSampleFormat format) {
    // The packed equivalent is what gets compared, so planar and packed formats share a depth:
    // S16P gives 16.
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            return 8;
        case AV_SAMPLE_FMT_S16:
            return 16;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S64:  // kept to its top 32 bits
            return 32;
        default:
            return 0;
    }
}

int32_t IntegerSample(AVSampleFormat packed, const uint8_t* data, std::size_t index) {
    switch (packed) {
        case AV_SAMPLE_FMT_U8:
            // U8 is unsigned with silence at 128, so 0 maps to -128 and 255 to 127.
            return static_cast<int32_t>(data[index]) - 128;
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(data)[index];
        case AV_SAMPLE_FMT_S32:
            return reinterpret_cast<const int32_t*>(data)[index];
        default:
            // S64 falls through to here, and the shift keeps only its top 32 bits.
            return static_cast<int32_t>(reinterpret_cast<const int64_t*>(data)[index] >> 32);
    }
}

float FloatSample(AVSampleFormat packed, const uint8_t* data, std::size_t index) {
    if (packed == AV_SAMPLE_FMT_DBL) {
        // A double is narrowed to float, the precision the float mix path takes.
        return static_cast<float>(reinterpret_cast<const double*>(data)[index]);
    }
    return reinterpret_cast<const float*>(data)[index];
}

}  // namespace

std::vector<Speaker> SpeakersOf(const AVChannelLayout& layout) {
    const int channels = layout.nb_channels;
    // An implausible count gives an empty list, which follow treats as a failure.
    if (!media_limits::PlausibleChannels(channels)) return {};
    std::vector<Speaker> speakers;
    // Only native and custom orders name a channel for each index; layouts in any other order go
    // to WaveOrder.
    if (layout.order == AV_CHANNEL_ORDER_NATIVE || layout.order == AV_CHANNEL_ORDER_CUSTOM) {
        for (int i = 0; i < channels; ++i) {
            Speaker speaker{};
            // Stopping at the first unknown channel leaves the list short, so the count check
            // below moves the whole layout to WaveOrder.
            if (!SpeakerOf(av_channel_layout_channel_from_index(&layout, i), speaker)) break;
            speakers.push_back(speaker);
        }
    }
    // For example, a 6-channel layout with one unnamed channel is mixed as if its channels were in
    // WAVE order.
    if (static_cast<int>(speakers.size()) != channels) return decoders::WaveOrder(channels);
    // One channel plays on both sides whatever it is named.
    if (channels == 1) return decoders::WaveOrder(1);
    return speakers;
}

FrameMixer::~FrameMixer() { av_channel_layout_uninit(&layout_); }

bool FrameMixer::follow(const AVChannelLayout& layout) {
    // The existing mix is reused when the layout is unchanged, since av_channel_layout_compare
    // returns 0 for equal layouts.
    if (mix_ && av_channel_layout_compare(&layout, &layout_) == 0) return true;
    std::vector<Speaker> speakers = SpeakersOf(layout);
    if (speakers.empty()) return false;
    av_channel_layout_uninit(&layout_);
    // A failed copy also drops mix_, so the next frame rebuilds everything and never pairs the old
    // mix with a cleared layout.
    if (av_channel_layout_copy(&layout_, &layout) < 0) {
        mix_.reset();
        return false;
    }
    mix_ = std::make_unique<decoders::StereoMix>(std::move(speakers));
    return true;
}

bool FrameMixer::mix(const AVFrame& frame, std::size_t skip, std::size_t count,
                     std::vector<double>& out) {
    if (count == 0) return true;
    // Refuses ranges that run past the frame: skip 1000 with count 100 on a 1024-sample frame.
    if (skip + count > static_cast<std::size_t>(frame.nb_samples)) return false;
    if (!follow(frame.ch_layout)) return false;
    const auto format = static_cast<AVSampleFormat>(frame.format);
    // The format is range-checked before the sample-format functions look it up.
    if (format < 0 || format >= AV_SAMPLE_FMT_NB) return false;
    return av_sample_fmt_is_planar(format) ? mixPlanar(frame, skip, count, out)
                                           : mixInterleaved(frame, skip, count, out);
}

bool FrameMixer::mixPlanar(const AVFrame& frame, std::size_t skip, std::size_t count,
                           std::vector<double>& out) {
    // A planar format is reduced to its packed equivalent to choose the sample reader: S16P
    // becomes S16.
    const auto packed = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame.format));
    // follow has just built mix_ for this frame's layout, so its channel count is the count of
    // planes to read.
    const int channels = mix_->channels();
    for (int c = 0; c < channels; ++c) {
        // Every plane is checked before any sample is read.
        if (!frame.extended_data[c]) return false;
    }
    const int bits = IntegerBits(packed);
    if (bits > 0) {
        // The scratch holds the planes one after another, channel c at [c*count, (c+1)*count):
        // with count 1024 in stereo the right plane starts at 1024. Its capacity is kept from
        // frame to frame.
        ints_.resize(count * channels);
        std::vector<const int32_t*> planes(channels);
        for (int c = 0; c < channels; ++c) {
            int32_t* plane = ints_.data() + c * count;
            for (std::size_t i = 0; i < count; ++i) {
                plane[i] = IntegerSample(packed, frame.extended_data[c], skip + i);
            }
            planes[c] = plane;
        }
        mix_->mix(planes.data(), count, bits, out);
        return true;
    }
    // Any sample format other than integer, float or double is refused.
    if (packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL) return false;
    floats_.resize(count * channels);
    std::vector<const float*> planes(channels);
    for (int c = 0; c < channels; ++c) {
        float* plane = floats_.data() + c * count;
        for (std::size_t i = 0; i < count; ++i) {
            plane[i] = FloatSample(packed, frame.extended_data[c], skip + i);
        }
        planes[c] = plane;
    }
    mix_->mix(planes.data(), count, out);
    return true;
}

bool FrameMixer::mixInterleaved(const AVFrame& frame, std::size_t skip, std::size_t count,
                                std::vector<double>& out) {
    const auto packed = static_cast<AVSampleFormat>(frame.format);
    const std::size_t channels = static_cast<std::size_t>(mix_->channels());
    const std::size_t values = count * channels;
    // Interleaved, the value for frame f and channel c lies at f*channels + c, so skipping 10
    // stereo frames starts at value 20.
    const std::size_t first = skip * channels;
    const uint8_t* data = frame.extended_data[0];
    if (!data) return false;
    const int bits = IntegerBits(packed);
    if (bits > 0) {
        ints_.resize(values);
        for (std::size_t i = 0; i < values; ++i) ints_[i] = IntegerSample(packed, data, first + i);
        mix_->mixInterleaved(ints_.data(), count, bits, out);
    } else if (packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL) {
        floats_.resize(values);
        for (std::size_t i = 0; i < values; ++i) floats_[i] = FloatSample(packed, data, first + i);
        mix_->mixInterleaved(floats_.data(), count, out);
    } else {
        // Any sample format other than integer, float or double is refused here as well.
        return false;
    }
    return true;
}

}  // namespace ffmpeg_backend
