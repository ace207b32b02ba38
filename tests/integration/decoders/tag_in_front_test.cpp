// Some taggers put an ID3v2 tag in front of files of any format. Every format's decoder and
// the tag reader look past it, so such a file is added with its tags and plays.
#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "decoder_harness.h"

namespace decoder_tests {
namespace {

namespace fx = quorvel::fixtures;

// Encodes a 0.5 s 440 Hz stereo tone with a title tag in each listed format and puts an ID3v2 tag
// in front of it. The named decoder plugin must then open it and play 440 Hz, and the tagger from
// the "tags" library must report the expected type, the title and about 0.5 s. Each TagInFrontCase
// gives the codec, the file name, the decoder plugin and the type string the reader returns.
// PrintTo makes gtest print a case by its name.
struct TagInFrontCase {
    const char* name;
    fx::Codec codec;
    const char* file;
    const char* plugin;
    const char* type;
    friend void PrintTo(const TagInFrontCase& c, std::ostream* os) { *os << c.name; }
};

class TagInFrontTest : public testing::TestWithParam<TagInFrontCase> {};

TEST_P(TagInFrontTest, DecoderPlaysAndTaggerReads) {
    const TagInFrontCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = dir.file(c.file);
    fx::EncodeSpec encoding;
    encoding.codec = c.codec;
    encoding.tone = fx::Tone(44100, 2, 440, 0.5);
    encoding.tags = {{"title", "Behind a tag"}};
    ASSERT_TRUE(fx::EncodeTone(path, encoding));
    ASSERT_TRUE(fx::PrependId3v2(path, 300));
    // Sets the output to the tone's rate, so analysis at 44100 matches the decoded frames.
    SetOutputRate(44100);

    DecoderPlugin decoder(c.plugin);
    ASSERT_TRUE(decoder.loaded());
    std::unique_ptr<quorvel::PcmSource> source = decoder.open(path);
    ASSERT_NE(source, nullptr);
    const std::vector<double> audio = ReadAll(*source);
    EXPECT_NEAR(fx::AnalyseChannel(audio, 2, 0, 44100, 4410).frequency, 440, 2);

    quorvel::test_support::PluginLibrary tags(quorvel::test_support::PluginPath("tags"));
    auto* tagger = tags.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
    ASSERT_NE(tagger, nullptr);
    // The reader that create returns is owned here through unique_ptr.
    std::unique_ptr<quorvel::TagReader> reader(tagger->create(path.c_str()));
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(reader->type(), c.type);
    EXPECT_STREQ(reader->title(), "Behind a tag");
    EXPECT_NEAR(reader->length(), 0.5, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TagInFrontTest,
    testing::Values(TagInFrontCase{"Vorbis", fx::Codec::kVorbis, "a.ogg", "vorbis", "OGG"},
                    TagInFrontCase{"Opus", fx::Codec::kOpus, "a.opus", "opus", "OPUS"},
                    TagInFrontCase{"Alac", fx::Codec::kAlac, "a.m4a", "ffmpeg", "M4A"},
                    TagInFrontCase{"Wav", fx::Codec::kWav, "a.wav", "sndfile", "WAV"},
                    TagInFrontCase{"WavPack", fx::Codec::kWavPack, "a.wv", "wavpack", "WV"},
                    TagInFrontCase{"Wma", fx::Codec::kWma, "a.wma", "ffmpeg", "WMA"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
