// Loads the plugins this build ships (the build's bin/plugins/) through the host and uses
// them through the host's lookups only, as the program does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "gain_tagged_files.h"
#include "kit/ui_services.h"
#include "plugin_host/plugin_host.h"
#include "settings/settings_file.h"

namespace {

using quorvel::fixtures::AnalyseChannel;
using quorvel::fixtures::TempDir;
using quorvel::fixtures::ToneSpec;

// Because this differs from the 44100 Hz of the test files, every decoded source must resample.
constexpr double kOutputRate = 48000.0;  // differs from the files' 44100 Hz
constexpr int kBlock = 4096;             // what the decoding thread asks for

// Reads the source to its end in blocks, as the decoding thread does.
std::vector<double> ReadToEnd(quorvel::PcmSource& source) {
    std::vector<double> all;
    std::vector<double> block(kBlock);
    for (int guard = 0; guard < 10000 && source.read(block.data(), kBlock) > 0; ++guard)
        all.insert(all.end(), block.begin(), block.end());
    return all;
}

class ShippedPluginsTest : public ::testing::Test {
  protected:
    // Runs once for the suite: the UI recorder, a temporary settings file and a fixed hardware
    // rate of 48000 are installed before the plugins are loaded.
    static void SetUpTestSuite() {
        kit::SetUi(&ui_);
        // Held by raw pointers in static storage and deleted in TearDownTestSuite, after the
        // plugins have been unloaded.
        settingsDir_ = new TempDir;
        settings_ = new SettingsFile(settingsDir_->file("quorvel.ini"));
        host::HostEnvironment env;
        const char* bin = std::getenv("QUORVEL_BIN_DIR");
        env.programFolder = std::string(bin ? bin : ".") + "/";
        env.settingsFolder = settingsDir_->path() + "/";
        env.settingsPath = settings_->path();
        env.settingsObject = settings_;
        host::SetHardwareSampleRateQuery([] { return kOutputRate; });
        loaded_ = host::LoadPlugins(env);
    }
    // Unloads the plugins before deleting the settings object they were given.
    static void TearDownTestSuite() {
        host::UnloadPlugins();
        host::SetHardwareSampleRateQuery(nullptr);
        kit::SetUi(nullptr);
        delete settings_;
        delete settingsDir_;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded_);
        // Any message the UI recorder holds, such as one shown while loading plugins, fails each
        // test; the list is never cleared, so one message fails every later test.
        for (const auto& m : ui_.messages) ADD_FAILURE() << m.caption << ": " << m.text;
    }

    std::string WriteFile(const std::string& kind) {
        ToneSpec tone;  // 440 Hz, 44100 Hz stereo, 1 s
        // Overrides the one-second default length with two seconds.
        tone.seconds = 2.0;
        std::string path = files_.file("tone." + kind);
        // Only "flac" picks the FLAC writer; any other kind is written as MP3.
        bool written = kind == "flac" ? quorvel::fixtures::WriteFlacTone(path, tone)
                                      : quorvel::fixtures::WriteMp3Tone(path, {tone});
        EXPECT_TRUE(written) << path;
        return path;
    }

    static inline kit::RecordingUiServices ui_;
    static inline TempDir* settingsDir_ = nullptr;
    static inline SettingsFile* settings_ = nullptr;
    static inline bool loaded_ = false;
    TempDir files_;
};

TEST_F(ShippedPluginsTest, FlacAndMp3DecodeTagAndSeekThroughTheLookups) {
    struct Case {
        const char* kind;
        const char* type;
        double lengthTolerance;  // MP3 frames round the length
    };
    // Both formats go through the same checks, using only the host's lookups.
    for (const Case& c : {Case{"flac", "FLAC", 1e-6}, Case{"mp3", "MP3", 0.06}}) {
        SCOPED_TRACE(c.kind);
        std::string path = WriteFile(c.kind);

        std::unique_ptr<quorvel::TagReader> tags(host::CreateTagger(path.c_str()));
        ASSERT_NE(tags, nullptr);
        EXPECT_STREQ(tags->type(), c.type);
        EXPECT_EQ(tags->sampleRate(), 44100.0);
        EXPECT_EQ(tags->channels(), 2);
        EXPECT_NEAR(tags->length(), 2.0, c.lengthTolerance);
        EXPECT_EQ(std::string(tags->filePath()), path);

        std::unique_ptr<quorvel::PcmSource> source(host::CreatePcmSource(path.c_str()));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->channelCount(), 2);
        EXPECT_NEAR(source->length(), 2.0, c.lengthTolerance);
        EXPECT_NEAR(source->position(), 0.0, 1e-9);

        // Resampled to the output rate the host reports: the tone keeps its pitch.
        std::vector<double> all = ReadToEnd(*source);
        // Frames over the output rate give seconds: 96000 stereo frames at 48000 Hz are 2.0 s.
        EXPECT_NEAR(all.size() / 2 / kOutputRate, 2.0, 0.1);
        for (int channel = 0; channel < 2; ++channel) {
            auto stats = AnalyseChannel(all, 2, channel, kOutputRate, 4800);
            EXPECT_NEAR(stats.frequency, 440.0, 1.0) << "channel " << channel;
            EXPECT_NEAR(stats.peak, 0.5, 0.05) << "channel " << channel;
        }
        // Reading again at the end must give no samples; the vector only serves as scratch space.
        EXPECT_LE(source->read(all.data(), kBlock), 0);  // still at the end

        // Seeking to 1.5 s of a 2 s file leaves 0.5 s, about 24000 frames at 48 kHz.
        source->seek(1.5);
        EXPECT_NEAR(source->position(), 1.5, 0.01);
        std::vector<double> rest = ReadToEnd(*source);
        EXPECT_NEAR(rest.size() / 2 / kOutputRate, 0.5, 0.1);
        EXPECT_NEAR(AnalyseChannel(rest, 2, 0, kOutputRate, 4800).frequency, 440.0, 1.0);
    }
}

TEST_F(ShippedPluginsTest, FilesNoPluginCanOpenGiveNull) {
    // Text of 4200 bytes with a .flac name, so the extension alone must not make a plugin accept
    // the file.
    std::string text = files_.file("notes.flac");
    std::string line = "not audio, only a note that ends in .flac\n";
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) bytes.insert(bytes.end(), line.begin(), line.end());
    ASSERT_TRUE(quorvel::fixtures::WriteBytes(text, bytes));
    EXPECT_EQ(host::CreatePcmSource(text.c_str()), nullptr);
    EXPECT_EQ(host::CreatePcmSource(files_.file("missing.mp3").c_str()), nullptr);
    EXPECT_EQ(host::CreateTagger(files_.file("missing.mp3").c_str()), nullptr);

    // Set to 1 beforehand so the test can see that a failed read overwrites them with NaN.
    quorvel::GainTags gains{1, 1, 1, 1};
    EXPECT_FALSE(host::ReadGainTags(text.c_str(), gains));
    EXPECT_TRUE(std::isnan(gains.trackGainDb) && std::isnan(gains.albumPeak));
    // A null path also gives false.
    EXPECT_FALSE(host::ReadGainTags(nullptr, gains));
}

TEST_F(ShippedPluginsTest, GainTagsComeFromTheFirstReaderThatReadsTheFile) {
    const std::string path = files_.file("tagged.flac");
    ASSERT_TRUE(quorvel::test_support::WriteGainTaggedTone(
        path, quorvel::test_support::GainTagForm::kFlac,
        quorvel::fixtures::Tone(44100, 2, 440, 0.5),
        {{"REPLAYGAIN_TRACK_GAIN", "-4.5 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.5"}}));
    quorvel::GainTags gains{};
    ASSERT_TRUE(host::ReadGainTags(path.c_str(), gains));
    EXPECT_DOUBLE_EQ(gains.trackGainDb, -4.5);
    EXPECT_DOUBLE_EQ(gains.trackPeak, 0.5);
    // Album tags that are absent come back as NaN.
    EXPECT_TRUE(std::isnan(gains.albumGainDb) && std::isnan(gains.albumPeak));
    // An untagged file is read too: it has no gains, which is an answer.
    const std::string plain = WriteFile("flac");
    // True here means a reader read the file, not that it found gains; an untagged file gives true
    // with NaN gains.
    ASSERT_TRUE(host::ReadGainTags(plain.c_str(), gains));
    EXPECT_TRUE(std::isnan(gains.trackGainDb));
}

}  // namespace
