// Files whose headers declare what no real file has (rates of 1 Hz or a megahertz, 65,535-
// sample blocks, a channel count the frames contradict, billions of frames, tags as large
// as the format allows), written by the test and given to the real plugins: each decoder
// refuses the file or plays it with bounded memory, every read delivering no more than it
// asked for; the tag reader refuses it or reports values a real file could have.
//
// A decoder that sized its buffers by such a header would ask for gigabytes in one read:
// the address space is limited during these tests so that it fails here at once instead of
// exhausting the machine, and each case runs under a hang guard.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "bounded_call.h"
#include "decoder_harness.h"
#include "made_up_files.h"
#include "media_limits.h"

namespace decoder_tests {
namespace {

using namespace quorvel::fixtures;
using quorvel::test_support::ReturnsWithin;

constexpr std::size_t kMiB = 1024 * 1024;
// Far above what any of these files needs to play (a few MiB), far below what sizing a
// buffer by their headers takes.
constexpr std::size_t kMemoryBound = 192 * kMiB;
constexpr std::size_t kMaxValues = 48000 * 2 * 20;  // 20 s at the test's output rate

// Pages of the process: field 0 is the address space, field 1 what is resident.
std::size_t StatmBytes(int field) {
    std::ifstream statm("/proc/self/statm");
    std::size_t value = 0;
    for (int i = 0; i <= field; ++i) statm >> value;
    return value * 4096;
}

// Limits the address space to what the process has now plus `headroom`, until destroyed.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(std::size_t headroom) {
        active_ = ::getrlimit(RLIMIT_AS, &saved_) == 0;
        if (!active_) return;
        rlimit limited = saved_;
        const rlim_t wanted = StatmBytes(0) + headroom;
        if (limited.rlim_cur == RLIM_INFINITY || limited.rlim_cur > wanted)
            limited.rlim_cur = wanted;
        active_ = ::setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() {
        if (active_) ::setrlimit(RLIMIT_AS, &saved_);
    }

  private:
    rlimit saved_{};
    bool active_ = false;
};

enum class Expect { Refused, Plays, RefusedOrPlays };

struct HeaderCase {
    const char* name;
    const char* plugin;
    std::function<Bytes(const TempDir&)> make;
    Expect expect;
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

struct Played {
    bool opened = false;
    std::size_t values = 0;
    bool overran = false;  // a read reported more than it was asked for
    std::size_t peakResident = 0;
};

Played Play(const DecoderPlugin& plugin, const std::string& path) {
    Played p;
    auto source = plugin.open(path);
    p.opened = source != nullptr;
    if (!source) return p;
    std::vector<double> block(4096);
    auto readSome = [&](std::size_t most) {
        for (std::size_t got = 0; got < most;) {
            const int n = source->read(block.data(), 4096);
            if (n <= 0) break;
            p.overran = p.overran || n > 4096;
            got += static_cast<std::size_t>(n);
            p.values += static_cast<std::size_t>(n);
            p.peakResident = std::max(p.peakResident, StatmBytes(1));
        }
    };
    readSome(kMaxValues);
    const double length = source->length();
    if (std::isfinite(length) && length > 0) source->seek(length / 2);
    readSome(48000);
    source->seek(0);
    readSome(48000);
    return p;
}

class MadeUpHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MadeUpHeader, IsRefusedOrPlaysWithBoundedMemory) {
    const HeaderCase& c = GetParam();
    DecoderPlugin plugin(c.plugin);
    ASSERT_TRUE(plugin.loaded());
    SetOutputRate(48000);
    TempDir dir;
    const Bytes bytes = c.make(dir);
    ASSERT_FALSE(bytes.empty()) << "the test could not write the file";
    const std::string path = dir.file("made-up.bin");
    ASSERT_TRUE(quorvel::fixtures::WriteBytes(path, bytes));

    const std::size_t residentBefore = StatmBytes(1);
    Played played;
    {
        AddressSpaceLimit limit(2048 * kMiB);
        EXPECT_TRUE(ReturnsWithin([&] { played = Play(plugin, path); })) << "the decoder froze";
    }
    if (c.expect == Expect::Refused) {
        EXPECT_FALSE(played.opened);
    }
    if (c.expect == Expect::Plays) {
        EXPECT_TRUE(played.opened);
        EXPECT_GT(played.values, 0u);
    }
    EXPECT_FALSE(played.overran);
    if (played.peakResident > residentBefore) {
        EXPECT_LT(played.peakResident - residentBefore, kMemoryBound);
    }
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

FlacEncoding Flac(unsigned rate, unsigned channels, unsigned bits, unsigned blockSize,
                  uint64_t frames) {
    FlacEncoding e;
    e.rate = rate;
    e.channels = channels;
    e.bits = bits;
    e.blockSize = blockSize;
    e.frames = frames;
    return e;
}

Bytes GoodFlac(const TempDir& d) {
    return EncodeFlac(d, FlacEncoding());
}

Bytes FlacWith(const TempDir& d, StreamInfoField field, uint64_t value) {
    return WithStreamInfo(GoodFlac(d), field, value);
}

const HeaderCase kCases[] = {
    // The rates of the crash and the freeze that were found: refused before any read.
    {"Flac1HzWithBlocksOf65535", "flac",
     [](const TempDir& d) { return EncodeFlac(d, Flac(1, 2, 16, 65535, 2 * 65535)); },
     Expect::Refused},
    {"Flac7HzWithOrdinaryBlocks", "flac",
     [](const TempDir& d) { return EncodeFlac(d, Flac(7, 2, 16, 4096, 8192)); }, Expect::Refused},
    {"Flac1HzInStreamInfoOnly", "flac",
     [](const TempDir& d) { return FlacWith(d, StreamInfoField::SampleRate, 1); }, Expect::Refused},
    {"FlacHighestRateTheFormatAllows", "flac",
     [](const TempDir& d) { return EncodeFlac(d, Flac(1048575, 2, 16, 4096, 16384)); },
     Expect::Refused},
    // Extreme but real: played, resampled a read at a time.
    {"Flac4kHzEightChannelsBlocksOf65535", "flac",
     [](const TempDir& d) { return EncodeFlac(d, Flac(4000, 8, 24, 65535, 3 * 65535)); },
     Expect::Plays},
    {"Flac768kHzBlocksOf65535", "flac",
     [](const TempDir& d) { return EncodeFlac(d, Flac(768000, 2, 24, 65535, 4 * 65535)); },
     Expect::Plays},
    {"FlacFourBitSamples", "flac",
     [](const TempDir& d) { return EncodeFlac(d, Flac(44100, 1, 4, 4096, 44100)); }, Expect::Plays},
    {"FlacUnknownLength", "flac",
     [](const TempDir& d) { return FlacWith(d, StreamInfoField::TotalSamples, 0); }, Expect::Plays},
    // STREAMINFO contradicting the frames, or beyond any real stream.
    {"FlacEightChannelsDeclaredForStereoFrames", "flac",
     [](const TempDir& d) { return FlacWith(d, StreamInfoField::Channels, 8); }, Expect::Refused},
    {"FlacLongestLengthTheFormatAllows", "flac",
     [](const TempDir& d) { return FlacWith(d, StreamInfoField::TotalSamples, 0xfffffffff); },
     Expect::Refused},
    {"FlacSmallestBlockAboveLargest", "flac",
     [](const TempDir& d) { return FlacWith(d, StreamInfoField::MinBlockSize, 65535); },
     Expect::Refused},
    {"FlacFramesLargerThanTheLargestBlock", "flac",
     [](const TempDir& d) { return FlacWith(d, StreamInfoField::MaxBlockSize, 16); },
     Expect::Refused},
    {"FlacAfterAnId3TagDeclaring256MiB", "flac",
     [](const TempDir& d) { return Id3v2Declaring(0x0fffffff, GoodFlac(d)); }, Expect::Refused},
    // MPEG audio.
    {"Mp3XingCountingFourBillionFrames", "mpeg",
     [](const TempDir& d) { return WithXingFrames(EncodeMp3(d, 44100, 2, 1.0), 0xffffffff); },
     Expect::Plays},
    {"Mp3XingCountingNoFrames", "mpeg",
     [](const TempDir& d) { return WithXingFrames(EncodeMp3(d, 44100, 2, 1.0), 0); },
     Expect::RefusedOrPlays},
    {"Mp3LameDelayAndPaddingAtTheirLargest", "mpeg",
     [](const TempDir& d) {
         return WithLameDelayAndPadding(EncodeMp3(d, 44100, 2, 0.3), 4095, 4095);
     },
     Expect::RefusedOrPlays},
    {"Mp3LowestRate", "mpeg", [](const TempDir& d) { return EncodeMp3(d, 8000, 1, 1.0); },
     Expect::Plays},
    {"Mp3RateChangingMidway", "mpeg",
     [](const TempDir& d) {
         return Concat(EncodeMp3(d, 44100, 2, 0.5, false), EncodeMp3(d, 8000, 1, 0.5, false));
     },
     Expect::Plays},
    {"Mp3AfterAnId3TagDeclaring256MiB", "mpeg",
     [](const TempDir& d) { return Id3v2Declaring(0x0fffffff, EncodeMp3(d, 44100, 2, 0.5)); },
     Expect::Refused},
};

INSTANTIATE_TEST_SUITE_P(Files, MadeUpHeader, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tag reader on the same files: no reader, or values a real file could have.
class MadeUpHeaderTags : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MadeUpHeaderTags, GiveNoTagReaderOrPlausibleValues) {
    using quorvel::test_support::PluginLibrary;
    static const PluginLibrary library(quorvel::test_support::PluginPath("tags"),
                                       PluginLibrary::Unload::kNever);
    auto* tagger = library.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
    ASSERT_TRUE(tagger);
    TempDir dir;
    const Bytes bytes = GetParam().make(dir);
    ASSERT_FALSE(bytes.empty());
    const std::string path = dir.file("made-up.bin");
    ASSERT_TRUE(quorvel::fixtures::WriteBytes(path, bytes));

    std::unique_ptr<quorvel::TagReader> tags;
    {
        AddressSpaceLimit limit(2048 * kMiB);
        EXPECT_TRUE(ReturnsWithin([&] { tags.reset(tagger->create(path.c_str())); }));
    }
    if (!tags) return;
    namespace limits = media_limits;
    const double rate = tags->sampleRate();
    EXPECT_TRUE(rate == 0 || limits::PlausibleSampleRate(rate)) << rate;
    EXPECT_GE(tags->channels(), 0);
    EXPECT_LE(tags->channels(), limits::kMaxChannels);
    EXPECT_TRUE(std::isfinite(tags->length()));
    EXPECT_GE(tags->length(), 0.0);
    EXPECT_LE(tags->length(), limits::kMaxTrackSeconds);
    EXPECT_GE(tags->bitrate(), 0);
    EXPECT_LE(tags->bitrate(), limits::kMaxBitrate);
}

INSTANTIATE_TEST_SUITE_P(Files, MadeUpHeaderTags, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace decoder_tests
