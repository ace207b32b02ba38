/*
 * Bodies of the four parameterised tests shared by the lossless decoder plugins; each plugin's own
 * test file instantiates them with its case tables. Every test writes its tone or damaged bytes
 * through the case's function into the fixture's folder, opens the result with the fixture's
 * plugin, and checks what is delivered, at the file's rate for exactness and seeking and at 48000
 * Hz for folding and damage. Value-for-value comparisons and clean-ending checks are delegated to
 * lossless_test_support.
 */
#include "lossless_source_tests.h"

#include <gtest/gtest.h>

#include "lossless_test_support.h"

namespace decoder_tests::lossless {
namespace {


TEST_P(LosslessExactTest, DeliversTheSamplesExactlyWithTheExactLength) {
    const ExactCase& c = GetParam();
    ToneSpec tone = Tone(44100, c.channels, 440, 0.4);
    tone.bits = c.bits;
    tone.amplitude = 0.9;
    tone.noise = 0.05;  // so that the lowest bits matter
    const std::string path = c.write(dir, tone);
    ASSERT_FALSE(path.empty()) << "could not write " << c.name;
    SetOutputRate(44100);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->channelCount(), 2);
    // 17640 frames at 44100 Hz is 0.4 s, the tone's exact length, so neither padding nor lost
    // frames are allowed in the declared length or the final position.
    EXPECT_DOUBLE_EQ(source->length(), 17640 / 44100.0);
    const std::vector<double> pcm = ReadAll(*source);
    EXPECT_DOUBLE_EQ(source->position(), 17640 / 44100.0);
    ExpectExactTone(pcm, tone);
}

TEST_P(LosslessFoldTest, ChannelsFoldToTheSidesOfTheirSpeakers) {
    const FoldCase& c = GetParam();
    ToneSpec tone = Tone(48000, c.channels, 1000, 0.5);
    tone.amplitude = 0.8;
    // Silences every channel but `soundingChannel`, so each side's level shows where that one
    // channel was folded.
    tone.channelGains.assign(static_cast<std::size_t>(c.channels), 0.0);
    tone.channelGains[static_cast<std::size_t>(c.soundingChannel)] = 1.0;
    const std::string path = c.write(dir, tone);
    ASSERT_FALSE(path.empty()) << "could not write " << c.name;
    SetOutputRate(48000);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    const auto left = AnalyseChannel(pcm, 2, 0, 48000);
    const auto right = AnalyseChannel(pcm, 2, 1, 48000);
    // 0.05 RMS separates a side the 0.8-peak tone reaches from a silent one; a silent side must
    // also have a peak of exactly zero, no bleed at all.
    EXPECT_EQ(left.rms > 0.05, c.left) << left.rms;
    EXPECT_EQ(right.rms > 0.05, c.right) << right.rms;
    EXPECT_EQ(left.peak == 0.0, !c.left);
    EXPECT_EQ(right.peak == 0.0, !c.right);
    // A channel heard on both sides must be split evenly between them.
    if (c.left && c.right) {
        EXPECT_NEAR(left.rms, right.rms, 1e-9);
    }
}

TEST_P(LosslessSeekTest, SeekLandsOnTheSameSamplesAsPlayingThrough) {
    const SeekCase& c = GetParam();
    ToneSpec tone = Tone(44100, 2, 997, 2.0);
    tone.bits = c.bits;
    tone.noise = 0.1;
    SetOutputRate(44100);
    const std::string path = c.write(dir, tone);
    ASSERT_FALSE(path.empty()) << "could not write " << c.name;
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    ExpectSeeksExact(*source, reference, 44100, c.seconds);
}

TEST_P(LosslessDamageTest, IsRefusedOrEndsTheStreamCleanly) {
    const DamageCase& c = GetParam();
    const std::string path = dir.file(c.file);
    ASSERT_TRUE(WriteBytes(path, c.make(dir)));
    auto source = plugin.open(path);
    // A refused file must give no source at all; nothing more is checked.
    if (c.refused) {
        EXPECT_FALSE(source);
        return;
    }
    ASSERT_TRUE(source);
    const std::size_t frames = ExpectEndsCleanly(*source, c.maxSeconds);
    if (c.maxDelivered >= 0) {
        // The delivered frames may exceed the allowed seconds at 48000 Hz only by one padded block
        // of 2048 frames.
        EXPECT_LE(frames, c.maxDelivered * 48000 + 2048);
    }
}

}  // namespace
}  // namespace decoder_tests::lossless
