/*
 * Turns a file path and a stretch into one address string and back: the path, a NUL byte, then
 * "start-end" in decimal nanoseconds. SplitTrackAddress accepts only that exact shape, with end 0
 * or above start. RangeSource wraps another source, converts the bounds to seconds, shifts
 * positions and seeks by the start, and caps reads at the end.
 */
#include "playback/track_address.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "playback/audio_system.h"

namespace playback {
namespace {

constexpr double kNsPerSecond = 1e9;

// from_chars accepts a leading minus, so negatives are rejected here; `at` advances only on
// success.
bool ReadNumber(const char*& at, const char* end, int64_t& value) {
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || value < 0) return false;
    at = next;
    return true;
}

}  // namespace

// For example, "a.flac" with 1000000000 to 2000000000 gives "a.flac", NUL,
// "1000000000-2000000000".
std::string MakeTrackAddress(std::string_view path, TrackRange range) {
    std::string address(path);
    address += '\0';
    address += std::to_string(range.startNs);
    address += '-';
    address += std::to_string(range.endNs);
    return address;
}

bool SplitTrackAddress(const std::string& address, std::string* path, TrackRange* range) {
    const size_t nul = address.find('\0');
    // The path is set before the NUL check, so a plain address still yields the whole string as
    // its path.
    if (path) *path = address.substr(0, nul);
    if (nul == std::string::npos) return false;
    const char* at = address.data() + nul + 1;
    const char* end = address.data() + address.size();
    TrackRange bounds;
    // Digits, a dash, digits and nothing after; on failure `range` is left untouched.
    if (!ReadNumber(at, end, bounds.startNs) || at == end || *at++ != '-' ||
        !ReadNumber(at, end, bounds.endNs) || at != end ||
        (bounds.endNs != 0 && bounds.endNs <= bounds.startNs)) {
        return false;
    }
    if (range) *range = bounds;
    return true;
}

RangeSource::RangeSource(quorvel::PcmSource* inner, TrackRange range)
    : inner_(inner),
      start_(static_cast<double>(range.startNs) / kNsPerSecond),
      end_(static_cast<double>(range.endNs) / kNsPerSecond) {
    // The source starts at the stretch's start, so the first read plays from there.
    inner_->seek(start_);
}

RangeSource::~RangeSource() {
    delete inner_;
}

double RangeSource::EndSeconds() {
    const double fileEnd = inner_->length();
    if (end_ <= 0.0) return fileEnd;
    // An inner length of 0 or less is taken as unknown, and the stretch's end is used alone; for
    // example, end 200 s against a 180 s file gives 180.
    return fileEnd > 0.0 ? std::min(end_, fileEnd) : end_;
}

double RangeSource::length() {
    return std::max(EndSeconds() - start_, 0.0);
}

double RangeSource::position() {
    return std::clamp(inner_->position() - start_, 0.0, length());
}

void RangeSource::seek(double seconds) {
    // NaN and negative values seek to 0, and positive infinity seeks to the end.
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = seconds > 0.0 ? length() : 0.0;
    inner_->seek(start_ + std::min(seconds, length()));
}

int RangeSource::read(double* buffer, int count) {
    if (end_ > 0.0) {
        // Frames up to the stretch's end at the rate the source delivers; the source's
        // position counts delivered frames at that rate, so this lands on the exact sample.
        const double rate = CurrentHardwareSampleRate();
        const int channels = inner_->channelCount();
        // Without a known rate or channel count, reading stops.
        if (rate <= 0.0 || channels <= 0) return 0;
        const double frames = std::round((end_ - inner_->position()) * rate);
        if (frames <= 0.0) return 0;
        // `count` is in doubles, so frames are multiplied by channels; for example, 0.01 s left at
        // 44100 Hz in stereo caps the read at 441 frames, 882 doubles.
        count = static_cast<int>(std::min<double>(count, frames * channels));
    }
    return inner_->read(buffer, count);
}

}  // namespace playback
