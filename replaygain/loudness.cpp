#include "replaygain/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugin_host/plugin_host.h"

namespace replaygain {
namespace {

constexpr double kUnknownRate = 48000.0;
// Rates outside this range are not a real file's: the tags are damaged.
constexpr double kMinRate = 1000.0;
constexpr double kMaxRate = 768000.0;
constexpr int kChannels = 2;  // sources always deliver stereo
constexpr int kBlockFrames = 4096;

// The file's own rate, as its tag reader gives it.
double FileRate(const std::string& path) {
    std::unique_ptr<quorvel::TagReader> tags(host::CreateTagger(path.c_str()));
    if (!tags) return kUnknownRate;
    const double rate = tags->sampleRate();
    return std::isfinite(rate) && rate >= kMinRate && rate <= kMaxRate ? rate : kUnknownRate;
}

// The frames the source holds, from its length; -1 when it does not say.
int64_t ExpectedFrames(quorvel::PcmSource& source, double rate) {
    const double length = source.length();
    if (!std::isfinite(length) || length <= 0.0) return -1;
    return std::llround(length * rate);
}

// Feeds the whole source to `state`. The last block a source delivers is padded with
// silence, so what lies past the source's length is left out.
MeasureResult Feed(quorvel::PcmSource& source, double rate, ebur128_state* state,
                   const MeasureProgress& progress) {
    const int64_t expected = ExpectedFrames(source, rate);
    std::vector<double> block(static_cast<size_t>(kBlockFrames * kChannels));
    int64_t frames = 0;
    while (expected < 0 || frames < expected) {
        const double fraction =
            expected > 0 ? static_cast<double>(frames) / static_cast<double>(expected) : 0.0;
        if (progress && !progress(fraction)) return MeasureResult::kCancelled;
        const int got = source.read(block.data(), static_cast<int>(block.size()));
        if (got <= 0) break;
        int64_t count = got / kChannels;
        if (expected >= 0) count = std::min(count, expected - frames);
        if (ebur128_add_frames_double(state, block.data(), static_cast<size_t>(count)) !=
            EBUR128_SUCCESS)
            return MeasureResult::kFailed;
        frames += count;
    }
    return frames > 0 ? MeasureResult::kMeasured : MeasureResult::kFailed;
}

double SamplePeak(ebur128_state* state) {
    double peak = 0.0;
    for (unsigned channel = 0; channel < kChannels; ++channel) {
        double value = 0.0;
        if (ebur128_sample_peak(state, channel, &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
    }
    return peak;
}

}  // namespace

void LoudnessStateDeleter::operator()(ebur128_state* state) const {
    ebur128_destroy(&state);
}

MeasureResult MeasureTrack(const std::string& path, const MeasureProgress& progress,
                           TrackLoudness& out) {
    const double fileRate = FileRate(path);
    // The source asks the rate as it opens and may ask again as it reads.
    host::ScopedSampleRate rate(fileRate);
    std::unique_ptr<quorvel::PcmSource> source(host::CreatePcmSource(path.c_str()));
    if (!source || source->channelCount() != kChannels) return MeasureResult::kFailed;
    LoudnessState state(ebur128_init(kChannels, static_cast<unsigned long>(fileRate),
                                     EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
    if (!state) return MeasureResult::kFailed;
    const MeasureResult fed = Feed(*source, fileRate, state.get(), progress);
    if (fed != MeasureResult::kMeasured) return fed;
    double lufs = 0.0;
    // Silence has no loudness (minus infinity): there is no gain to give it.
    if (ebur128_loudness_global(state.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return MeasureResult::kFailed;
    out.lufs = lufs;
    out.peak = SamplePeak(state.get());
    out.state = std::move(state);
    return MeasureResult::kMeasured;
}

bool AlbumLoudness(const std::vector<TrackLoudness*>& tracks, double& lufs) {
    std::vector<ebur128_state*> states;
    for (TrackLoudness* track : tracks)
        if (track && track->state) states.push_back(track->state.get());
    if (states.empty()) return false;
    double value = 0.0;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &value) != EBUR128_SUCCESS ||
        !std::isfinite(value))
        return false;
    lufs = value;
    return true;
}

}  // namespace replaygain
