// EBU R128 loudness of decoded files, measured with libebur128: the integrated loudness and
// the sample peak of each track, and the loudness of an album as one programme (its tracks'
// gated blocks pooled, not their loudness averaged).
//
// Files are decoded by the decoder plugins at their own sample rate, so nothing is
// resampled before it is measured. Threads: any; each call works on its own objects.
#pragma once

#include <ebur128.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace replaygain {

// The ReplayGain reference: a track at this loudness plays at 0 dB gain.
inline constexpr double kReferenceLufs = -18.0;

struct LoudnessStateDeleter {
    void operator()(ebur128_state* state) const;
};
using LoudnessState = std::unique_ptr<ebur128_state, LoudnessStateDeleter>;

// One measured track. `state` is kept until its album has been measured.
struct TrackLoudness {
    LoudnessState state;
    double lufs = 0.0;  // integrated loudness
    double peak = 0.0;  // linear sample peak over both channels
};

enum class MeasureResult { kMeasured, kFailed, kCancelled };

// Called every few thousand frames with the fraction of the file measured so far (0..1;
// 0 while the length is unknown). Returning false cancels the measurement.
using MeasureProgress = std::function<bool(double fraction)>;

// Decodes `path` through the plugin host at the file's own rate (48 kHz when its tags do
// not say) and measures it. kFailed when no plugin decodes the file, when it holds no
// audio or only silence (no loudness can be given), or when libebur128 refuses.
MeasureResult MeasureTrack(const std::string& path, const MeasureProgress& progress,
                           TrackLoudness& out);

// The integrated loudness of `tracks` taken together; false when none has a state or the
// result is not finite.
bool AlbumLoudness(const std::vector<TrackLoudness*>& tracks, double& lufs);

// The ReplayGain of a loudness: kReferenceLufs - lufs.
inline double GainForLoudness(double lufs) {
    return kReferenceLufs - lufs;
}

}  // namespace replaygain
