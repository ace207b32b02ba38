// ReplayGain values as tags carry them: "REPLAYGAIN_TRACK_GAIN" = "-6.54 dB" and its three
// siblings in every tag format, and Opus's "R128_TRACK_GAIN" = "-1234" (Q7.8 dB relative to
// -23 LUFS). Writers disagree on case, spacing, the " dB" suffix and even the decimal
// separator, so the values are read leniently but checked for plausibility.
#pragma once

#include <quorvel_plugin.h>

#include <limits>
#include <string_view>

namespace tags {

// A gain in dB ("-6.54 dB", "+1.2", "-6,54 dB", " -3 "), read in the C locale whatever the
// user's; NaN when the text is no number or the gain is outside -60..+60 dB.
double ParseGainDb(std::string_view text);
// A linear peak ("0.988553", "1,02"); NaN when not a number, not above 0 or above 100.
double ParsePeak(std::string_view text);
// An Opus R128 gain (a whole number of 1/256 dB relative to -23 LUFS) converted to dB
// relative to the ReplayGain reference (-18 LUFS); NaN as ParseGainDb.
double ParseR128GainDb(std::string_view text);

// Collects the gain fields of one file's tags, offered one key and value at a time.
class GainFields {
  public:
    // Keys compare without case; other keys are ignored. The first plausible value of a
    // key wins over later ones (a second tag of the same file repeats or contradicts it).
    void Offer(std::string_view key, std::string_view value);
    // What was found. With `preferR128` (Opus files) the R128 gains replace the
    // REPLAYGAIN ones where given; the peaks always come from REPLAYGAIN_*_PEAK.
    quorvel::GainTags Result(bool preferR128) const;

  private:
    quorvel::GainTags replayGain_{kNone, kNone, kNone, kNone};
    double r128Track_ = kNone;
    double r128Album_ = kNone;

    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace tags
