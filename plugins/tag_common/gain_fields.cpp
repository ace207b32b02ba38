/*
 * Reads ReplayGain and R128 tag values into doubles, with NaN standing for absent or implausible.
 * Offer sends each recognised key to its parser, and LeadingNumber does the shared work of
 * trimming, reading the number and checking the unit. Result then lays the R128 gains over the
 * ReplayGain ones when asked.
 */
#include "gain_fields.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tags {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxGainDb = 60.0;
constexpr double kMaxPeak = 100.0;
// An R128 gain is relative to -23 LUFS, ReplayGain to -18 LUFS.
constexpr double kR128ToReplayGainDb = 5.0;

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Strips white space at both ends, as std::isspace judges it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The number a value starts with, optionally followed by a unit ("dB", "LU"); NaN when
// the text holds anything else. from_chars never looks at the locale, and a comma is taken
// for the decimal point that some writers in comma-decimal locales put there.
double LeadingNumber(std::string_view text, std::string_view unit) {
    text = Trimmed(text);
    // from_chars rejects a leading '+', so it is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Only the first 64 bytes are looked at; anything past them is never seen.
    std::string number(text.substr(0, 64));
    for (char& c : number) {
        // After the swap, "1,234.5" becomes "1.234.5": the number read is 1.234, and the rest ".5"
        // is not the unit, so the result is NaN.
        if (c == ',') c = '.';
    }
    double value = kNaN;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars also accepts "inf" and "nan", so non-finite results are refused here.
    if (error != std::errc() || !std::isfinite(value)) return kNaN;
    const std::string_view rest = Trimmed(std::string_view(end, number.data() + number.size()));
    // With an empty unit, any trailing text makes the value NaN; with "dB", both "-6.54 dB" and
    // "-6.54db" give -6.54.
    if (!rest.empty() && !EqualsNoCase(rest, unit)) return kNaN;
    return value;
}

double PlausibleGain(double db) {
    // A NaN input fails the comparison and stays NaN.
    return std::fabs(db) <= kMaxGainDb ? db : kNaN;
}

void KeepFirst(double& slot, double value) {
    // A NaN value leaves the slot empty, so an implausible earlier value does not block a later
    // plausible one.
    if (std::isnan(slot)) slot = value;
}

}  // namespace

double ParseGainDb(std::string_view text) {
    return PlausibleGain(LeadingNumber(text, "dB"));
}

double ParsePeak(std::string_view text) {
    const double peak = LeadingNumber(text, "");
    // A NaN peak fails both comparisons and gives NaN.
    return peak > 0.0 && peak <= kMaxPeak ? peak : kNaN;
}

double ParseR128GainDb(std::string_view text) {
    const double q78 = LeadingNumber(text, "");
    // Q7.8 is a whole signed 16-bit number of 1/256 dB.
    if (!(std::fabs(q78) <= 32767.0) || q78 != std::trunc(q78)) return kNaN;
    // For example, "-1234" gives -1234/256 + 5 = 0.1796875 dB.
    return PlausibleGain(q78 / 256.0 + kR128ToReplayGainDb);
}

void GainFields::Offer(std::string_view key, std::string_view value) {
    // Only the key is trimmed here; the parsers trim values themselves.
    key = Trimmed(key);
    if (EqualsNoCase(key, "REPLAYGAIN_TRACK_GAIN")) {
        KeepFirst(replayGain_.trackGainDb, ParseGainDb(value));
    } else if (EqualsNoCase(key, "REPLAYGAIN_TRACK_PEAK")) {
        KeepFirst(replayGain_.trackPeak, ParsePeak(value));
    } else if (EqualsNoCase(key, "REPLAYGAIN_ALBUM_GAIN")) {
        KeepFirst(replayGain_.albumGainDb, ParseGainDb(value));
    } else if (EqualsNoCase(key, "REPLAYGAIN_ALBUM_PEAK")) {
        KeepFirst(replayGain_.albumPeak, ParsePeak(value));
    } else if (EqualsNoCase(key, "R128_TRACK_GAIN")) {
        KeepFirst(r128Track_, ParseR128GainDb(value));
    } else if (EqualsNoCase(key, "R128_ALBUM_GAIN")) {
        KeepFirst(r128Album_, ParseR128GainDb(value));
    }
}

quorvel::GainTags GainFields::Result(bool preferR128) const {
    quorvel::GainTags result = replayGain_;
    if (preferR128) {
        // Only gains are replaced; the peaks stay as the ReplayGain tags gave them, or NaN.
        if (!std::isnan(r128Track_)) result.trackGainDb = r128Track_;
        if (!std::isnan(r128Album_)) result.albumGainDb = r128Album_;
    }
    return result;
}

}  // namespace tags
