// Reading ReplayGain values as the taggers in the wild write them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "comma_locale.h"
#include "gain_fields.h"

namespace tags {
namespace {

// One input string and what each parser must return for it. Because the same text goes through
// both parsers, one table fixes how each of them handles every input.
struct ValueCase {
    const char* text;
    double gain;  // ParseGainDb; NaN: not given
    double peak;  // ParsePeak
};

// NaN marks a refused value. NaN never compares equal to anything, so ExpectValue checks it with
// std::isnan instead of comparing numbers.
constexpr double kNone = NAN;

const ValueCase kValues[] = {
    {"-6.54 dB", -6.54, kNone},
    {"+1.2 dB", 1.2, kNone},
    {"-6,54 dB", -6.54, kNone},
    {" -3 ", -3.0, kNone},
    {"-3dB", -3.0, kNone},
    {"-3 db", -3.0, kNone},
    {"0.988553", 0.988553, 0.988553},
    {"1,25", 1.25, 1.25},
    {"60 dB", 60.0, kNone},
    {"60.01 dB", kNone, kNone},
    {"-61 dB", kNone, kNone},
    {"100", kNone, 100.0},
    {"100.5", kNone, kNone},
    {"0", 0.0, kNone},
    {"-0.5", -0.5, kNone},
    {"", kNone, kNone},
    {"dB", kNone, kNone},
    {"loud", kNone, kNone},
    {"-6.54 dB extra", kNone, kNone},
    {"-6.54 LUFS", kNone, kNone},
    {"nan", kNone, kNone},
    {"inf dB", kNone, kNone},
    {"1e400", kNone, kNone},
    {"--3 dB", kNone, kNone},
};

// An absolute tolerance of 1e-12 absorbs the binary rounding of decimal text such as 0.988553,
// while still telling apart any two values in the table.
void ExpectValue(double actual, double expected, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
    } else {
        EXPECT_NEAR(actual, expected, 1e-12) << what;
    }
}

// Each label carries the input text, so a failing row names the string that caused it.
TEST(GainFields, ParsesGainsAndPeaksLenientlyButOnlyPlausibleOnes) {
    for (const ValueCase& c : kValues) {
        ExpectValue(ParseGainDb(c.text), c.gain, std::string("gain of \"") + c.text + "\"");
        ExpectValue(ParsePeak(c.text), c.peak, std::string("peak of \"") + c.text + "\"");
    }
}

TEST(GainFields, ReadsNumbersTheSameInACommaDecimalLocale) {
    // The parsers must still read '.' as the decimal point while the process locale expects ','.
    // They must also still accept the comma form.
    ASSERT_TRUE(quorvel::test_support::UseCommaLocale());
    EXPECT_DOUBLE_EQ(ParseGainDb("-6.54 dB"), -6.54);
    EXPECT_DOUBLE_EQ(ParseGainDb("-6,54 dB"), -6.54);
    EXPECT_DOUBLE_EQ(ParsePeak("0.5"), 0.5);
    // Puts the C locale back so that later tests in the same process do not run under the comma
    // locale.
    quorvel::test_support::UseCLocale();
}

TEST(GainFields, ConvertsOpusR128GainsToTheReplayGainReference) {
    // R128 values are integers in 1/256 dB, and the expectations show the result as value/256 + 5.
    // For example, -2560 gives -10 + 5 = -5, and 256 gives 1 + 5 = 6. Fractions, a dB suffix,
    // empty text and 40000 are refused.
    const ValueCase kR128[] = {
        {"0", 5.0, kNone},           {"-2560", -5.0, kNone},  {"256", 6.0, kNone},
        {" -1234 ", -1234.0 / 256 + 5, kNone},                {"+512", 7.0, kNone},
        {"-12.5", kNone, kNone},     {"40000", kNone, kNone}, {"-6.54 dB", kNone, kNone},
        {"", kNone, kNone},
    };
    for (const ValueCase& c : kR128)
        ExpectValue(ParseR128GainDb(c.text), c.gain, std::string("R128 \"") + c.text + "\"");
}

// Keys match whatever their case. The first accepted value fills a field, so a later duplicate is
// ignored, but an unparsable first value does not stop a later valid one. TITLE reaches no field
// even though its text would parse as a gain.
TEST(GainFields, CollectsKeysWithoutCaseAndKeepsTheFirstPlausibleValue) {
    GainFields fields;
    fields.Offer("replaygain_track_gain", "-6.5 dB");
    fields.Offer("REPLAYGAIN_TRACK_GAIN", "-1 dB");  // a second tag of the same file
    fields.Offer("ReplayGain_Album_Gain", "garbage");
    fields.Offer("REPLAYGAIN_ALBUM_GAIN", "-4 dB");  // the first plausible value counts
    fields.Offer("REPLAYGAIN_TRACK_PEAK", "0.9");
    fields.Offer("REPLAYGAIN_REFERENCE_LOUDNESS", "89 dB");
    fields.Offer("TITLE", "-3 dB");
    const quorvel::GainTags tags = fields.Result(false);
    EXPECT_DOUBLE_EQ(tags.trackGainDb, -6.5);
    EXPECT_DOUBLE_EQ(tags.albumGainDb, -4.0);
    EXPECT_DOUBLE_EQ(tags.trackPeak, 0.9);
    // No album peak was offered, so that field stays NaN.
    EXPECT_TRUE(std::isnan(tags.albumPeak));
}

TEST(GainFields, OpusR128GainsWinOnlyWhereGivenAndOnlyWhenPreferred) {
    GainFields fields;
    fields.Offer("REPLAYGAIN_TRACK_GAIN", "-6.5 dB");
    fields.Offer("REPLAYGAIN_ALBUM_GAIN", "-4 dB");
    fields.Offer("REPLAYGAIN_TRACK_PEAK", "0.9");
    fields.Offer("R128_TRACK_GAIN", "-2560");
    // When R128 is preferred, the converted track value (-2560 gives -5 dB) replaces the
    // ReplayGain track gain. The album gain and track peak have no R128 counterpart here, so they
    // keep their ReplayGain values.
    const quorvel::GainTags opus = fields.Result(true);
    EXPECT_DOUBLE_EQ(opus.trackGainDb, -5.0);
    EXPECT_DOUBLE_EQ(opus.albumGainDb, -4.0);
    EXPECT_DOUBLE_EQ(opus.trackPeak, 0.9);
    // Result can be asked again with the other preference and still gives the ReplayGain track
    // gain, so the R128 value was kept alongside it rather than overwriting it.
    EXPECT_DOUBLE_EQ(fields.Result(false).trackGainDb, -6.5);
}

}  // namespace
}  // namespace tags
