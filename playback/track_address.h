// How the Player names what a playlist row plays. A row plays a whole file, or a stretch of
// one (a track of a CD image described by a cue sheet). Its play address is the file's path,
// and for a stretch the path, a NUL byte and the stretch's bounds. Two tracks of one image
// thus differ as addresses (in the queue, in the row lookup), while everything that takes the
// address as a C string (the tag and cover readers, the properties) sees the image's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel_plugin.h"

namespace playback {

// Bounds of a stretch in nanoseconds from the file's start; end 0 means the file's end.
// Nanoseconds round back to the exact sample at every common rate (a cue sheet's 1/75 s
// frames are not whole milliseconds).
struct TrackRange {
    int64_t startNs = 0;
    int64_t endNs = 0;
};

std::string MakeTrackAddress(std::string_view path, TrackRange range);
// The file's path; `range` (when not null) receives the bounds. False when the address is a
// plain path (or its bounds do not read), which then plays the whole file.
bool SplitTrackAddress(const std::string& address, std::string* path, TrackRange* range);

// A source that plays a stretch of another: positions, the length and seeks count from the
// stretch's start, and reading ends at its end to the sample. Owns `inner`.
class RangeSource final : public quorvel::PcmSource {
  public:
    RangeSource(quorvel::PcmSource* inner, TrackRange range);
    ~RangeSource() override;
    RangeSource(const RangeSource&) = delete;
    RangeSource& operator=(const RangeSource&) = delete;

    int channelCount() override { return inner_->channelCount(); }
    double length() override;
    double position() override;
    void seek(double seconds) override;
    int read(double* buffer, int count) override;

  private:
    double EndSeconds();

    quorvel::PcmSource* inner_;
    double start_;
    double end_;  // 0: the file's end
};

}  // namespace playback
