// The "rgain" reader of the tags plugin on tones tagged in each form ReplayGain fields come
// in, and on files it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "audio_fixtures.h"
#include "gain_tagged_files.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

namespace fx = quorvel::fixtures;
using quorvel::test_support::GainFieldList;
using quorvel::test_support::GainTagForm;

// Marks a field the reader must report as absent; ExpectValue checks such fields with isnan, never
// with ==.
constexpr double kNone = NAN;

struct GainCase {
    const char* name;
    GainTagForm form;
    GainFieldList fields;
    quorvel::GainTags expected;
    // Lets googletest print a failing case by its name rather than as raw bytes of the struct.
    friend void PrintTo(const GainCase& c, std::ostream* os) { *os << c.name; }
};

// Keys in upper case with a unit, an explicit plus sign and a peak above 1; several tag forms
// reuse this list and expect kAllFourRead.
const GainFieldList kAllFour = {{"REPLAYGAIN_TRACK_GAIN", "-6.54 dB"},
                                {"REPLAYGAIN_TRACK_PEAK", "0.988553"},
                                {"REPLAYGAIN_ALBUM_GAIN", "+1.20 dB"},
                                {"REPLAYGAIN_ALBUM_PEAK", "1.024"}};
// "+1.20 dB" must come back as 1.2: the sign and the " dB" unit are dropped while parsing.
const quorvel::GainTags kAllFourRead{-6.54, 0.988553, 1.2, 1.024};

// FlacNoGain puts a gain-like text under TITLE, so only the REPLAYGAIN keys may feed the result.
// In FlacDamagedValues each value is one the reader must reject: not a number, a zero peak, a gain
// far beyond the ±60 dB the hostile-file test accepts, and the text "nan". All four then read as
// absent. VorbisTrackOnlyCommaDecimal has a lower-case key and a comma decimal, still read as
// -6.54. In the R128 case, 512/256 = 2 dB, plus 5 dB is 7.0; the track peak 0.7 comes from
// REPLAYGAIN, since R128 gives no peak.
const GainCase kCases[] = {
    {"FlacAllFour", GainTagForm::kFlac, kAllFour, kAllFourRead},
    {"FlacNoGain", GainTagForm::kFlac, {{"TITLE", "-3 dB"}}, {kNone, kNone, kNone, kNone}},
    {"FlacDamagedValues",
     GainTagForm::kFlac,
     {{"REPLAYGAIN_TRACK_GAIN", "loud"},
      {"REPLAYGAIN_TRACK_PEAK", "0"},
      {"REPLAYGAIN_ALBUM_GAIN", "-99 dB"},
      {"REPLAYGAIN_ALBUM_PEAK", "nan"}},
     {kNone, kNone, kNone, kNone}},
    {"VorbisTrackOnlyCommaDecimal",
     GainTagForm::kOggVorbis,
     {{"replaygain_track_gain", "-6,54 dB"}},
     {-6.54, kNone, kNone, kNone}},
    {"OpusReplayGain", GainTagForm::kOpus, kAllFour, kAllFourRead},
    // R128 gains are Q7.8 dB relative to -23 LUFS: -1280 is -5 dB there, 0 dB here.
    {"OpusR128WinsOverReplayGain",
     GainTagForm::kOpus,
     {{"R128_TRACK_GAIN", "-1280"},
      {"R128_ALBUM_GAIN", "512"},
      {"REPLAYGAIN_TRACK_GAIN", "-9 dB"},
      {"REPLAYGAIN_TRACK_PEAK", "0.7"}},
     {0.0, 0.7, 7.0, kNone}},
    {"Mp3TxxxAnyCase",
     GainTagForm::kMp3Id3v2,
     {{"replaygain_track_gain", "-3.5 dB"},
      {"ReplayGain_Track_Peak", "0.5"},
      {"REPLAYGAIN_ALBUM_GAIN", "-2 dB"}},
     {-3.5, 0.5, -2.0, kNone}},
    {"Mp3ApeTag", GainTagForm::kMp3Ape, kAllFour, kAllFourRead},
    {"WavPackApeAlbumOnly",
     GainTagForm::kWavPack,
     {{"REPLAYGAIN_ALBUM_GAIN", "-3.5 dB"}, {"REPLAYGAIN_ALBUM_PEAK", "0.9"}},
     {kNone, kNone, -3.5, 0.9}},
    {"M4aFreeformAtoms",
     GainTagForm::kM4a,
     {{"replaygain_track_gain", "-7.25 dB"},
      {"replaygain_track_peak", "0.75"},
      {"REPLAYGAIN_ALBUM_GAIN", "-6 dB"}},
     {-7.25, 0.75, -6.0, kNone}},
    {"WmaAttributes", GainTagForm::kWma, kAllFour, kAllFourRead},
    {"WavId3v2Chunk",
     GainTagForm::kWavId3v2,
     {{"REPLAYGAIN_TRACK_GAIN", " -3 "}},
     {-3.0, kNone, kNone, kNone}},
};

// NaN never compares equal to itself, so an expected NaN is checked with isnan and any other value
// by distance; 1e-9 leaves room for the reader's arithmetic, such as the R128 conversion.
void ExpectValue(double actual, double expected, const char* field) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << field << " = " << actual;
    } else {
        EXPECT_NEAR(actual, expected, 1e-9) << field;
    }
}

// Each GainCase becomes one test instance, named by its name field.
class GainReaderTest : public testing::TestWithParam<GainCase> {};

TEST_P(GainReaderTest, ReportsTheTaggedGainsAndPeaks) {
    // Extension, tag form and fields all come from the case; the tone is 44.1 kHz stereo 440 Hz
    // for 0.5 s.
    const GainCase& c = GetParam();
    fx::TempDir dir;
    // The extension matches the tag form so that the name and the content agree.
    const std::string path = dir.file(std::string("tone") + GainTagExtension(c.form));
    ASSERT_TRUE(WriteGainTaggedTone(path, c.form, fx::Tone(44100, 2, 440, 0.5), c.fields));
    // A readable file yields a value even without gain fields (FlacNoGain); only a file the reader
    // refuses yields nullopt.
    const std::optional<quorvel::GainTags> tags = ReadGainTags(path);
    ASSERT_TRUE(tags.has_value());
    ExpectValue(tags->trackGainDb, c.expected.trackGainDb, "track gain");
    ExpectValue(tags->trackPeak, c.expected.trackPeak, "track peak");
    ExpectValue(tags->albumGainDb, c.expected.albumGainDb, "album gain");
    ExpectValue(tags->albumPeak, c.expected.albumPeak, "album peak");
}

// The name generator turns each case's name into the instance name, so case names must be unique
// and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(TagForms, GainReaderTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random bytes under a .flac name, a zero-length file, a FLAC cut short, the directory itself, a
// missing path and /dev/zero, which reads without end: each must give nullopt.
TEST(GainReader, RefusesWhatItCannotRead) {
    fx::TempDir dir;
    const std::string garbage = dir.file("noise.flac");
    // Seed 7 makes the noise the same on every run.
    ASSERT_TRUE(fx::WriteBytes(garbage, fx::RandomBytes(4096, 7)));
    const std::string empty = dir.file("empty.mp3");
    ASSERT_TRUE(fx::WriteBytes(empty, {}));
    // A FLAC cut inside its metadata: the sniff still says FLAC, TagLib cannot parse it.
    const std::string cut = dir.file("cut.flac");
    ASSERT_TRUE(WriteGainTaggedTone(cut, GainTagForm::kFlac, fx::Tone(44100, 2, 440, 0.5),
                                    {{"REPLAYGAIN_TRACK_GAIN", "-1 dB"}}));
    // 20 bytes keeps the "fLaC" marker and only the start of the first metadata block.
    std::filesystem::resize_file(cut, 20);
    for (const std::string& path :
         {garbage, empty, cut, dir.path(), dir.file("missing.flac"), std::string("/dev/zero")}) {
        EXPECT_FALSE(ReadGainTags(path).has_value()) << path;
    }
}

}  // namespace
}  // namespace tags_test
