// The FFmpeg plugin: AAC and ALAC in MP4 and WMA decoded through its "pcmsrc" record, the
// files of the dedicated plugins left alone, tags and covers of files only FFmpeg reads,
// damaged files, and a start-up that does not load FFmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "audio_fixtures.h"
#include "damage_bytes.h"
#include "decoder_harness.h"

namespace decoder_tests {
namespace {

using quorvel::fixtures::EncodeSpec;
using quorvel::fixtures::ToneSamples;
using quorvel::test_support::PluginLibrary;
using quorvel::test_support::PluginPath;

// Runs the ffmpeg tool on `arguments` (paths and values single-quoted by the caller).
bool RunFfmpeg(const std::string& arguments) {
    // -nostdin keeps the tool off the terminal, -v error limits its log, and -y overwrites
    // existing outputs. All output is discarded; success means the shell returned status 0.
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Wraps text in single quotes for the shell command that RunFfmpeg builds.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Frames delivered until the end, read one frame at a time so that no padding is counted.
std::size_t CountFrames(quorvel::PcmSource& source) {
    // Reads in blocks of two values with a cap of 1u << 26 values. The size is halved because the
    // values are interleaved stereo.
    return ReadAll(source, 1u << 26, 2).size() / 2;
}

class FfmpegSource : public DecoderSourceTest {
  protected:
    FfmpegSource() : DecoderSourceTest("ffmpeg") {}
};

// One encoded tone: the file's codec, rate and channel count, its sample bits, and how far the RMS
// may stray from the expected level.
struct ToneCase {
    const char* name;
    Codec codec;
    int fileRate;
    int channels;
    int bits;
    double levelTolerance;
    friend void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }
};

class FfmpegToneTest : public FfmpegSource, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(FfmpegToneTest, DeliversTheToneAtItsPitchLevelAndLength) {
    const ToneCase& c = GetParam();
    ToneSpec tone = Tone(c.fileRate, c.channels, 1000, 1.0);
    tone.bits = c.bits;
    auto source = plugin.open(Encode(dir, "tone.bin", c.codec, tone));
    ASSERT_TRUE(source);
    // Every case, mono and six-channel included, must come out as two channels.
    EXPECT_EQ(source->channelCount(), 2);
    EXPECT_NEAR(source->length(), 1.0, 0.03);

    const std::vector<double> pcm = ReadAll(*source);
    for (int channel = 0; channel < 2; ++channel) {
        const auto stats = AnalyseChannel(pcm, 2, channel, 48000, 2048);
        // Adds back the 2048 that was passed to AnalyseChannel, then compares with one second at
        // 48 kHz, allowing 48000 * 0.03 = 1440 frames.
        EXPECT_NEAR(stats.frames + 2048, 48000, 48000 * 0.03) << "channel " << channel;
        EXPECT_NEAR(stats.frequency, 1000, 1) << "channel " << channel;
        // 0.5 / sqrt(2) ≈ 0.3536 is the RMS of a sine with peak 0.5.
        EXPECT_NEAR(stats.rms, 0.5 / std::sqrt(2.0), c.levelTolerance) << "channel " << channel;
    }
}

// The mono and six-channel cases exercise the mapping onto two output channels. Lossless ALAC gets
// the tightest level tolerance and WMA the loosest.
INSTANTIATE_TEST_SUITE_P(
    Codecs, FfmpegToneTest,
    ::testing::Values(ToneCase{"AacStereo44k", Codec::kAac, 44100, 2, 16, 0.02},
                      ToneCase{"AacMono48k", Codec::kAac, 48000, 1, 16, 0.02},
                      ToneCase{"Alac16Stereo44k", Codec::kAlac, 44100, 2, 16, 0.005},
                      ToneCase{"Alac24Surround48k", Codec::kAlac, 48000, 6, 24, 0.005},
                      ToneCase{"WmaStereo44k", Codec::kWma, 44100, 2, 16, 0.03}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FfmpegSource, AlacAtItsOwnRateGivesTheEncodedSamplesExactlyAndNoMore) {
    for (int bits : {16, 24}) {
        ToneSpec tone = Tone(44100, 2, 440, 0.7);
        tone.bits = bits;
        tone.amplitude = 0.9;
        tone.channelGains = {1.0, -0.5};
        // Output is at the file's own 44.1 kHz, so length and samples can be compared exactly,
        // with no resampling in between.
        SetOutputRate(44100);
        const std::string path = Encode(dir, "alac.m4a", Codec::kAlac, tone);
        auto source = plugin.open(path);
        ASSERT_TRUE(source);
        const std::vector<double> expected = ToneSamples(tone);
        // The reference is interleaved stereo, so half its size is the frame count that the length
        // must equal exactly.
        const std::size_t frames = expected.size() / 2;
        EXPECT_DOUBLE_EQ(source->length(), static_cast<double>(frames) / 44100);
        const std::vector<double> pcm = ReadAll(*source);
        // Values beyond the expected ones are allowed here. The fresh source read frame by frame
        // below must then give exactly the frame count.
        ASSERT_GE(pcm.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(pcm[i], expected[i]) << bits << " bits, value " << i;
        }
        // A second source is opened because the first has already been read to its end.
        auto counted = plugin.open(path);
        ASSERT_TRUE(counted);
        EXPECT_EQ(CountFrames(*counted), frames) << bits << " bits";
    }
}

TEST_F(FfmpegSource, AacDeliversItsReportedLengthWithinOneFrame) {
    for (int rate : {44100, 48000}) {
        // The output rate matches the file's rate, so the frames counted are the file's frames.
        SetOutputRate(rate);
        auto source = plugin.open(Encode(dir, "aac.m4a", Codec::kAac, Tone(rate, 2, 440, 1.3)));
        ASSERT_TRUE(source);
        const double reported = source->length() * rate;
        // The reported length, converted to frames, and the frames actually counted must each lie
        // within 1024 frames, one AAC frame, of the value they are compared with.
        EXPECT_NEAR(reported, 1.3 * rate, 1024) << rate;
        EXPECT_NEAR(static_cast<double>(CountFrames(*source)), reported, 1024) << rate;
    }
}

TEST_F(FfmpegSource, PassesOverTheCoverOfAnM4a) {
    const std::string jpeg = dir.file("cover.jpg");
    // A single-frame 32x32 red image from the lavfi color source serves as the cover.
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 " + Quoted(jpeg)));
    ToneSpec tone = Tone(44100, 2, 440, 0.5);
    EncodeSpec encoding;
    encoding.tone = tone;
    encoding.codec = Codec::kAlac;
    encoding.coverPath = jpeg;
    const std::string path = dir.file("cover.m4a");
    ASSERT_TRUE(quorvel::fixtures::EncodeTone(path, encoding));
    // At the file's own rate the ALAC samples must equal the tone exactly, so the cover stream
    // must not disturb decoding.
    SetOutputRate(44100);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    const std::vector<double> expected = ToneSamples(tone);
    ASSERT_GE(pcm.size(), expected.size());
    // Only the first expected.size() values are compared; trailing values are allowed.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pcm.begin()));
}

struct SeekCase {
    const char* name;
    Codec codec;
    // Of a value after the seek against playing through: a lossy decoder restarted a frame
    // early differs a little (FFmpeg's AAC decoder keeps some state across a flush that a
    // fresh one lacks), while a seek one sample off differs by up to 0.07.
    double tolerance;
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

class FfmpegSeekTest : public FfmpegSource, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(FfmpegSeekTest, SeekLandsOnTheSamplesOfPlayingThrough) {
    const SeekCase& c = GetParam();
    // Everything runs at 44.1 kHz, so target seconds map to reference frames without resampling.
    SetOutputRate(44100);
    const std::string path = Encode(dir, "seek.bin", c.codec, Tone(44100, 2, 997, 2.0));
    // The reference is read straight through from a separate source that never seeks.
    auto through = plugin.open(path);
    ASSERT_TRUE(through);
    const std::vector<double> reference = ReadAll(*through);
    auto source = plugin.open(path);
    ASSERT_TRUE(source);
    // The targets go out of order, back to 0 last, so each seek starts from wherever the previous
    // read left off.
    for (double target : {1.5, 0.3, 1.0, 0.0}) {
        source->seek(target);
        // The reported position must be within one sample of the target.
        EXPECT_NEAR(source->position(), target, 1.0 / 44100) << target;
        // The index of the target's first value in the interleaved reference: 0.3 s gives
        // llround(13230) * 2 = 26460.
        const auto first = static_cast<std::size_t>(std::llround(target * 44100)) * 2;
        // 4096 values, that is 2048 stereo frames, are read after each seek.
        const std::vector<double> got = ReadAll(*source, 4096);
        ASSERT_EQ(got.size(), 4096u);
        ASSERT_LE(first + got.size(), reference.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_NEAR(got[i], reference[first + i], c.tolerance)
                << "seek to " << target << ", value " << i;
        }
    }
}

// A tolerance of 0.0 demands that the ALAC samples after a seek are identical to playing through.
INSTANTIATE_TEST_SUITE_P(Codecs, FfmpegSeekTest,
                         ::testing::Values(SeekCase{"Alac", Codec::kAlac, 0.0},
                                           SeekCase{"Aac", Codec::kAac, 0.005},
                                           SeekCase{"Wma", Codec::kWma, 1e-4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FfmpegSource, LeavesTheDedicatedPluginsFormatsAlone) {
    const ToneSpec tone = Tone(44100, 2, 440, 0.5);
    // Five files come from the external tools; the last three paths are only written below, before
    // any open.
    std::vector<std::string> paths = {
        Encode(dir, "a.ogg", Codec::kVorbis, tone),
        Encode(dir, "a.opus", Codec::kOpus, tone),
        Encode(dir, "a.wv", Codec::kWavPack, tone),
        Encode(dir, "a.aiff", Codec::kAiff, tone),
        Encode(dir, "a.w64", Codec::kW64, tone),
        dir.file("a.flac"),
        dir.file("a.mp3"),
        dir.file("a.wav"),
    };
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(dir.file("a.flac"), tone));
    quorvel::fixtures::Mp3Spec mp3;
    mp3.tone = tone;
    ASSERT_TRUE(quorvel::fixtures::WriteMp3Tone(dir.file("a.mp3"), mp3));
    ASSERT_TRUE(quorvel::fixtures::WriteWavTone(dir.file("a.wav"), tone));
    // An MP3 behind junk its signature check misses is still not this plugin's.
    Bytes junk = quorvel::fixtures::RandomBytes(700, 9);
    const Bytes mp3Bytes = ReadBytes(dir.file("a.mp3"));
    junk.insert(junk.end(), mp3Bytes.begin(), mp3Bytes.end());
    ASSERT_TRUE(WriteBytes(dir.file("junk.mp3"), junk));
    paths.push_back(dir.file("junk.mp3"));
    // This plugin must refuse each file; the failing path is printed.
    for (const std::string& path : paths) EXPECT_FALSE(plugin.open(path)) << path;
}

// The tag and cover records of the plugin, over files only FFmpeg reads.
class FfmpegTags : public ::testing::Test {
  protected:
    // Fetches the tag and picture records from the loaded library. Both must exist before any test
    // in this fixture runs.
    void SetUp() override {
        ASSERT_TRUE(library.loaded());
        tagger = library.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
        pictures = library.record<quorvel::PictureReaderRecord>(quorvel::kPictureReaderName);
        ASSERT_TRUE(tagger && pictures);
    }
    std::unique_ptr<quorvel::TagReader> tags(const std::string& path) const {
        // Returns null when the record refuses the file; the caller owns the result.
        return std::unique_ptr<quorvel::TagReader>(tagger->create(path.c_str()));
    }
    std::unique_ptr<quorvel::PictureReader> cover(const std::string& path) const {
        return std::unique_ptr<quorvel::PictureReader>(pictures->create(path.c_str()));
    }
    // A FLAC stream in Matroska with tags and, when `coverPath` is given, a cover attached.
    std::string writeMka(const std::string& coverPath = {}) const {
        // The tone is written as WAV first, then converted by the ffmpeg tool.
        const std::string wav = dir.file("source.wav");
        EXPECT_TRUE(quorvel::fixtures::WriteWavTone(wav, Tone(48000, 2, 440, 1.5)));
        const std::string path = dir.file("tagged.mka");
        std::string args = "-i " + Quoted(wav);
        if (!coverPath.empty()) {
            // The s:t stream specifier sets the mime type and file name on the attachment stream
            // that -attach adds.
            args += " -attach " + Quoted(coverPath) +
                    " -metadata:s:t mimetype=image/jpeg -metadata:s:t filename=cover.jpg";
        }
        // These fields are exactly what ReadsTagsAndPropertiesOfAFileOnlyFfmpegReads expects, so a
        // change here must be matched there.
        args +=
            " -metadata title='A Title' -metadata artist='Some Artist' -metadata album=Album"
            " -metadata genre=Jazz -metadata date=2004-05-01 -metadata track=3/12"
            " -metadata comment='Said so' -c:a flac -f matroska " +
            Quoted(path);
        // A failure is recorded, but the path is returned either way.
        EXPECT_TRUE(RunFfmpeg(args));
        return path;
    }

    // Each test loads the library from the plugin's install path; SetUp then fetches the records.
    PluginLibrary library{PluginPath("ffmpeg")};
    quorvel::TaggerRecord* tagger = nullptr;
    quorvel::PictureReaderRecord* pictures = nullptr;
    TempDir dir;
};

TEST_F(FfmpegTags, ReadsTagsAndPropertiesOfAFileOnlyFfmpegReads) {
    const std::string path = writeMka();
    auto reader = tags(path);
    ASSERT_TRUE(reader);
    EXPECT_STREQ(reader->type(), "MKA");
    EXPECT_STREQ(reader->title(), "A Title");
    EXPECT_STREQ(reader->artist(), "Some Artist");
    EXPECT_STREQ(reader->album(), "Album");
    EXPECT_STREQ(reader->genre(), "Jazz");
    EXPECT_STREQ(reader->comment(), "Said so");
    EXPECT_EQ(reader->year(), 2004);
    // The track field was written as 3/12, and only 3 is expected.
    EXPECT_EQ(reader->trackNumber(), 3);
    EXPECT_EQ(reader->sampleRate(), 48000);
    EXPECT_EQ(reader->channels(), 2);
    EXPECT_NEAR(reader->length(), 1.5, 0.01);
    EXPECT_GT(reader->bitrate(), 0);
    // The file size is compared with the filesystem's size for the same path.
    EXPECT_EQ(reader->fileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_STREQ(reader->fileExtension(), ".mka");
    // Only the length is checked: 40 characters, the size of a SHA-1 written in hex.
    EXPECT_EQ(std::string(reader->sha1()).size(), 40u);

    // A Sun AU file carries no tags but its properties.
    const std::string au = dir.file("tone.au");
    // The AU file is made from the same WAV with no metadata options, so its title must read empty
    // while its rate and length still come through.
    ASSERT_TRUE(RunFfmpeg("-i " + Quoted(dir.file("source.wav")) + " -c:a pcm_s16be " + Quoted(au)));
    auto auReader = tags(au);
    ASSERT_TRUE(auReader);
    EXPECT_STREQ(auReader->type(), "AU");
    EXPECT_STREQ(auReader->title(), "");
    EXPECT_EQ(auReader->sampleRate(), 48000);
    EXPECT_NEAR(auReader->length(), 1.5, 0.01);
}

TEST_F(FfmpegTags, LeavesFilesOfTheTagsPluginAlone) {
    const ToneSpec tone = Tone(44100, 2, 440, 0.5);
    const std::string m4a = Encode(dir, "a.m4a", Codec::kAac, tone);
    const std::string wma = Encode(dir, "a.wma", Codec::kWma, tone);
    const std::string wav = dir.file("a.wav");
    ASSERT_TRUE(quorvel::fixtures::WriteWavTone(wav, tone));
    // The tags plugin handles these files, so both the tag record and the cover record must refuse
    // them.
    for (const std::string& path : {m4a, wma, wav}) {
        EXPECT_FALSE(tags(path)) << path;
        EXPECT_FALSE(cover(path)) << path;
    }
}

TEST_F(FfmpegTags, ReadsReplayGainFieldsFromTheContainersMetadata) {
    // The gain record is fetched here because SetUp only fetches the tag and picture records.
    auto* gains = library.record<quorvel::GainReaderRecord>(quorvel::kGainReaderName);
    ASSERT_TRUE(gains);
    const std::string wav = dir.file("source.wav");
    ASSERT_TRUE(quorvel::fixtures::WriteWavTone(wav, Tone(48000, 2, 440, 0.5)));
    const std::string flac = dir.file("gain.mka");
    // Keys in mixed case, and a gain with a " dB" suffix, are all expected to parse, to -6.5, 0.75
    // and -4.
    ASSERT_TRUE(RunFfmpeg("-i " + Quoted(wav) +
                          " -metadata replaygain_track_gain='-6.5 dB'"
                          " -metadata REPLAYGAIN_TRACK_PEAK=0.75 -metadata REPLAYGAIN_ALBUM_GAIN=-4"
                          " -c:a flac -f matroska " + Quoted(flac)));
    // Opus's R128 gain (Q7.8 dB at -23 LUFS: -1280 is 0 dB at -18) wins in any container.
    const std::string opus = dir.file("gain-opus.mka");
    // Both gains are set, and the read below expects 0.0 rather than -9.
    ASSERT_TRUE(RunFfmpeg("-i " + Quoted(wav) +
                          " -metadata R128_TRACK_GAIN=-1280 -metadata REPLAYGAIN_TRACK_GAIN=-9"
                          " -c:a libopus -f matroska " + Quoted(opus)));
    const std::string au = dir.file("plain.au");
    ASSERT_TRUE(RunFfmpeg("-i " + Quoted(wav) + " -c:a pcm_s16be " + Quoted(au)));

    // Zero-initialised, so the NaN checks below show that the reader itself marks absent fields as
    // NaN.
    quorvel::GainTags read{};
    ASSERT_EQ(gains->read(flac.c_str(), &read), 1);
    EXPECT_DOUBLE_EQ(read.trackGainDb, -6.5);
    EXPECT_DOUBLE_EQ(read.trackPeak, 0.75);
    EXPECT_DOUBLE_EQ(read.albumGainDb, -4.0);
    EXPECT_TRUE(std::isnan(read.albumPeak));
    ASSERT_EQ(gains->read(opus.c_str(), &read), 1);
    EXPECT_DOUBLE_EQ(read.trackGainDb, 0.0);
    // AU carries no gain tags, yet the read returns 1: the file is accepted and both gains come
    // back as NaN.
    ASSERT_EQ(gains->read(au.c_str(), &read), 1);
    EXPECT_TRUE(std::isnan(read.trackGainDb) && std::isnan(read.albumGainDb));
    // The tags plugin's formats and files FFmpeg cannot read are not this plugin's.
    const std::string m4a = Encode(dir, "a.m4a", Codec::kAac, Tone(44100, 2, 440, 0.5));
    // A return of 0 means the record does not take the file.
    for (const std::string& refused : {m4a, wav, dir.file("missing.mka")})
        EXPECT_EQ(gains->read(refused.c_str(), &read), 0) << refused;
}

TEST_F(FfmpegTags, GivesTheAttachedCoverOrNone) {
    const std::string jpeg = dir.file("cover.jpg");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 " + Quoted(jpeg)));
    const Bytes expected = ReadBytes(jpeg);
    auto withCover = cover(writeMka(jpeg));
    ASSERT_TRUE(withCover);
    // The sizes are checked first, so the byte comparison never reads past the cover's data.
    ASSERT_EQ(withCover->size(), static_cast<int32_t>(expected.size()));
    const auto* data = static_cast<const uint8_t*>(withCover->data());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));

    // Without an attachment the reader still exists, but it gives size 0 and a null pointer.
    auto without = cover(writeMka());
    ASSERT_TRUE(without);
    EXPECT_EQ(without->size(), 0);
    EXPECT_EQ(without->data(), nullptr);
}

TEST_F(FfmpegSource, DecodesAFlacStreamInMatroska) {
    const std::string wav = dir.file("source.wav");
    const ToneSpec tone = Tone(48000, 2, 1000, 1.0);
    ASSERT_TRUE(quorvel::fixtures::WriteWavTone(wav, tone));
    const std::string mka = dir.file("tone.mka");
    // FLAC in Matroska at the fixture's 48 kHz output rate, which is the tone's own rate, so the
    // lossless samples must match exactly.
    ASSERT_TRUE(RunFfmpeg("-i " + Quoted(wav) + " -c:a flac -f matroska " + Quoted(mka)));
    auto source = plugin.open(mka);
    ASSERT_TRUE(source);
    const std::vector<double> pcm = ReadAll(*source);
    const std::vector<double> expected = ToneSamples(tone);
    ASSERT_GE(pcm.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(pcm[i], expected[i]) << i;
}

struct DamageCase {
    std::string name;
    Codec codec;
    // Takes the good encoded file's bytes and returns the damaged bytes.
    std::function<Bytes(Bytes)> damage;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class FfmpegDamaged : public FfmpegSource, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(FfmpegDamaged, IsRefusedOrEndsCleanly) {
    const DamageCase& c = GetParam();
    // The good file is encoded at 44.1 kHz, then damaged and written under a different name.
    const std::string good = Encode(dir, "good.bin", c.codec, Tone(44100, 2, 440, 1.0));
    const std::string path = dir.file("damaged.bin");
    ASSERT_TRUE(WriteBytes(path, c.damage(ReadBytes(good))));
    auto source = plugin.open(path);
    // Refusal passes this test; a source that opens must end within bounds.
    if (!source) return;
    const std::vector<double> pcm = ReadAll(*source, 48000 * 2 * 10);
    // Frames are capped at 1.1 s at 48 kHz: 48000 * 11 / 10 = 52800.
    EXPECT_LE(pcm.size() / 2, 48000u * 11 / 10);
    std::vector<double> block(4096);
    // Any value of 0 or below counts as the end being reported again.
    EXPECT_LE(source->read(block.data(), 4096), 0) << "the end is reported again";
    // Three seeks, one of them near the end, each followed by a full read.
    for (double target : {0.5, 0.0, 0.99}) {
        source->seek(target);  // still usable after the end or the error
        ReadAll(*source, 48000 * 2 * 10);
    }
}

// Seven damages for each of three codecs give 21 cases, named by codec and then damage, for
// example AacCutInTheMiddle.
std::vector<DamageCase> DamageCases() {
    std::vector<DamageCase> cases;
    const std::pair<const char*, Codec> codecs[] = {
        {"Aac", Codec::kAac}, {"Alac", Codec::kAlac}, {"Wma", Codec::kWma}};
    for (const auto& [name, codec] : codecs) {
        const std::string n = name;
        // Captures n and codec by reference. That holds because add runs inside the same loop
        // pass, while both are still alive.
        auto add = [&](const std::string& what, std::function<Bytes(Bytes)> damage) {
            cases.push_back({n + what, codec, std::move(damage)});
        };
        add("HeaderOnly", [](Bytes b) { return Cut(std::move(b), 64); });
        add("CutAtTenPercent", [](Bytes b) { return Cut(b, b.size() / 10); });
        add("CutInTheMiddle", [](Bytes b) { return Cut(b, b.size() / 2); });
        // For a file under 100 bytes, size - 100 wraps around, and Cut's std::min then keeps the
        // file whole.
        add("CutBeforeTheEnd", [](Bytes b) { return Cut(b, b.size() - 100); });
        // Fixed seeds (11, 12, 13) give the same noise on every run.
        add("GarbageNearTheStart", [](Bytes b) { return SpoilAt(std::move(b), 0.02, 200, 11); });
        add("GarbageInTheMiddle", [](Bytes b) { return SpoilAt(std::move(b), 0.5, 4000, 12); });
        add("GarbageNearTheEnd", [](Bytes b) { return SpoilAt(std::move(b), 0.97, 400, 13); });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, FfmpegDamaged, ::testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return info.param.name; });

TEST(FfmpegPluginAlone, RefusesEverythingWithoutItsBackend) {
    TempDir dir;
    const std::string m4a = Encode(dir, "a.m4a", Codec::kAlac, Tone(44100, 2, 440, 0.3));
    const std::string copy = dir.file("ffmpeg.so");
    // The plugin is loaded from a copy in the temp folder instead of its install path. As the test
    // name says, it runs there without its backend and must refuse even a valid ALAC file.
    std::filesystem::copy_file(PluginPath("ffmpeg"), copy);
    PluginLibrary library(copy);
    ASSERT_TRUE(library.loaded());
    auto* record = library.record<quorvel::PcmSourceRecord>(quorvel::kPcmSourceName);
    ASSERT_TRUE(record);
    // create returns a raw pointer, and null means the file was refused.
    EXPECT_EQ(record->create(m4a.c_str()), nullptr);
}

bool FfmpegMapped() {
    // Reads the process's memory mappings; any line naming libavformat means FFmpeg is loaded.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libavformat") != std::string::npos) return true;
    }
    return false;
}

// Each statement runs in a fresh process (the "threadsafe" style starts the test program
// again), where nothing else has loaded FFmpeg yet.
TEST(FfmpegPluginStartup, LoadsFfmpegOnlyForAFileNoDedicatedPluginOwns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string flac = dir.file("a.flac");
    const std::string wav = dir.file("a.wav");
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(flac, Tone(44100, 2, 440, 0.2)));
    ASSERT_TRUE(quorvel::fixtures::WriteWavTone(wav, Tone(44100, 2, 440, 0.2)));
    const std::string unknown = dir.file("unknown.bin");
    ASSERT_TRUE(WriteBytes(unknown, quorvel::fixtures::RandomBytes(4096, 21)));

    // True as soon as any of the three records accepts the file; the || stops at the first
    // acceptance.
    const auto askAll = [](const PluginLibrary& library, const std::string& path) {
        auto* source = library.record<quorvel::PcmSourceRecord>(quorvel::kPcmSourceName);
        auto* tagger = library.record<quorvel::TaggerRecord>(quorvel::kTaggerName);
        auto* pictures = library.record<quorvel::PictureReaderRecord>(quorvel::kPictureReaderName);
        return source->create(path.c_str()) || tagger->create(path.c_str()) ||
               pictures->create(path.c_str());
    };
    // In a child process the plugin must load without mapping FFmpeg, refuse the FLAC and WAV
    // files, and still leave FFmpeg unmapped. kNever keeps the plugin loaded until the exit, and
    // exit code 0 reports that every check held.
    EXPECT_EXIT(
        {
            PluginLibrary library(PluginPath("ffmpeg"), PluginLibrary::Unload::kNever);
            const bool loaded = library.loaded() && !FfmpegMapped();
            const bool refused = !askAll(library, flac) && !askAll(library, wav);
            std::exit(loaded && refused && !FfmpegMapped() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The same check sees FFmpeg once a file reaches the backend.
    EXPECT_EXIT(
        {
            PluginLibrary library(PluginPath("ffmpeg"), PluginLibrary::Unload::kNever);
            const bool refused = !askAll(library, unknown);
            std::exit(refused && FfmpegMapped() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace decoder_tests
