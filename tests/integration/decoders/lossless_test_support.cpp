/*
 * Comparison helpers behind the lossless decoder tests. ExpectExactTone checks a play-through
 * against the generated samples, ExpectSeeksExact checks reads after seeks against a play-through,
 * and ExpectEndsCleanly plays a damaged file to its end and then seeks in it again. All assume
 * stereo output interleaved left then right, so frame i occupies values 2i and 2i+1.
 */
#include "lossless_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "decoder_harness.h"

namespace decoder_tests::lossless {

void ExpectExactTone(const std::vector<double>& pcm, const quorvel::fixtures::ToneSpec& tone) {
    const std::vector<double> expected = quorvel::fixtures::ToneSamples(tone);
    const auto channels = static_cast<std::size_t>(tone.channels);
    const std::size_t frames = expected.size() / channels;
    // Checked first so that the indexing below stays inside pcm.
    ASSERT_GE(pcm.size(), frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(pcm[2 * i], expected[i * channels]) << "frame " << i;
        ASSERT_EQ(pcm[2 * i + 1], expected[i * channels + channels - 1]) << "frame " << i;
    }
    for (std::size_t i = frames * 2; i < pcm.size(); ++i) {
        ASSERT_EQ(pcm[i], 0.0) << "value " << i << " past the end";
    }
}

void ExpectSeeksExact(quorvel::PcmSource& source, const std::vector<double>& reference, double rate,
                      const std::vector<double>& seconds) {
    for (double target : seconds) {
        source.seek(target);
        // The position after a seek must be the target exactly, with no rounding to a block start.
        EXPECT_DOUBLE_EQ(source.position(), target);
        const std::vector<double> got = ReadAll(source, 4096);
        // Values, not frames: frame round(target * rate) times two, e.g. 0.5 s at 44100 gives
        // value 44100.
        const auto at = static_cast<std::size_t>(std::llround(target * rate)) * 2;
        ASSERT_FALSE(got.empty()) << "seek to " << target;
        for (std::size_t i = 0; i < got.size() && at + i < reference.size(); ++i) {
            ASSERT_EQ(got[i], reference[at + i]) << "seek to " << target << ", value " << i;
        }
    }
}

std::size_t ExpectEndsCleanly(quorvel::PcmSource& source, double maxSeconds) {
    const double length = source.length();
    EXPECT_LE(length, maxSeconds + 1e-9);
    const double rate = 48000;  // the test host's rate
    // Reads at most 60 s of stereo at 48000 Hz, 5,760,000 values, so a file that never ends still
    // returns.
    const std::vector<double> pcm = ReadAll(source, static_cast<std::size_t>(rate * 2 * 60));
    std::vector<double> block(4096);
    EXPECT_EQ(source.read(block.data(), 4096), 0) << "the end is reported again";
    const std::size_t frames = pcm.size() / 2;
    // Whole blocks of 2048 frames, the last one padded.
    EXPECT_LE(static_cast<double>(frames), length * rate + 2048);
    for (double v : pcm) {
        if (!std::isfinite(v)) {
            ADD_FAILURE() << "a value that is not finite";
            break;
        }
    }
    // The read after this seek is not checked; it must only return.
    source.seek(length / 4);  // still usable after the end or the error
    ReadAll(source, static_cast<std::size_t>(rate * 2 * 60));
    return frames;
}

}  // namespace decoder_tests::lossless
