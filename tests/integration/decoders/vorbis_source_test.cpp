// What only the Ogg Vorbis plugin does, on tones encoded by ffmpeg (libvorbis): chains that
// change layout, and a file behind an ID3v2 tag. The cases it shares with the Opus plugin
// are in ogg_codecs_test.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixtures.h"
#include "decoder_harness.h"
#include "ogg_test_support.h"

namespace decoder_tests {
namespace {

using namespace ogg;

class VorbisSource : public DecoderSourceTest {
  protected:
    VorbisSource() : DecoderSourceTest("vorbis") {}

    std::string encode(const ToneSpec& tone, const std::string& name = "tone.ogg") {
        return Encode(dir, name, Codec::kVorbis, tone);
    }
};

TEST_F(VorbisSource, ChainedFilePlaysUpToTheFirstLinkWithAnotherLayout) {
    struct Chain {
        const char* name;
        int secondRate;
        int secondChannels;
        double length;  // seconds that play
    };
    for (const Chain& c : {Chain{"same layout", 44100, 2, 0.75}, Chain{"other rate", 48000, 2, 0.5},
                           Chain{"other channels", 44100, 1, 0.5}}) {
        Bytes first = ReadBytes(encode(Tone(44100, 2, 1000, 0.5), "first.ogg"));
        Bytes second =
            ReadBytes(encode(Tone(c.secondRate, c.secondChannels, 1000, 0.25), "second.ogg"));
        SetSerial(first, 1);
        SetSerial(second, 2);
        const std::string path = dir.file("chain.ogg");
        ASSERT_TRUE(WriteBytes(path, Concat(first, second)));
        SetOutputRate(44100);
        auto source = plugin.open(path);
        ASSERT_TRUE(source) << c.name;
        EXPECT_DOUBLE_EQ(source->length(), c.length) << c.name;
        const std::vector<double> pcm = ReadAll(*source);
        EXPECT_NEAR(AnalyseChannel(pcm, 2, 0, 44100).frames, c.length * 44100, 2) << c.name;
        EXPECT_NEAR(AnalyseChannel(pcm, 2, 1, 44100, 64).frequency, 1000, 1) << c.name;
    }
}

TEST_F(VorbisSource, OpensAFileBehindAnId3v2Tag) {
    const std::string path = encode(Tone(44100, 2, 440, 0.5));
    ASSERT_TRUE(quorvel::fixtures::PrependId3v2(path, 3000));
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->length(), 0.5);
    EXPECT_NEAR(AnalyseChannel(ReadAll(*source), 2, 0, 48000, 64).frequency, 440, 1);
}

}  // namespace
}  // namespace decoder_tests
