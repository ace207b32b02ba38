// The real program, in portable mode with the WaveFile output, plays one playlist of tones
// tagged in every form ReplayGain fields come in, once per setting of the ReplayGain mode:
// each tone is heard at the gain its tags, the preamp, the gain of untagged files and the
// clipping guard give it, within 0.1 dB.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "end_to_end_test.h"
#include "gain_tagged_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::GainFieldList;
using quorvel::test_support::GainTagForm;

constexpr int kRate = 44100;
constexpr double kAmplitude = 0.5;
constexpr double kSeconds = 1.0;

struct TaggedTone {
    const char* name;
    GainTagForm form;
    GainFieldList fields;
};

// Track and album gains differ in every tagged file, so that each mode shows which it took.
const std::vector<TaggedTone>& Tones() {
    static const std::vector<TaggedTone> tones = {
        {"FLAC",
         GainTagForm::kFlac,
         {{"REPLAYGAIN_TRACK_GAIN", "-3 dB"},
          {"REPLAYGAIN_ALBUM_GAIN", "-5 dB"},
          {"REPLAYGAIN_TRACK_PEAK", "0.5"},
          {"REPLAYGAIN_ALBUM_PEAK", "0.5"}}},
        {"Vorbis",
         GainTagForm::kOggVorbis,
         {{"REPLAYGAIN_TRACK_GAIN", "-2 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-4 dB"}}},
        // R128 gains are Q7.8 dB at -23 LUFS and win: -2304 is -4 dB at -18 LUFS.
        {"Opus R128",
         GainTagForm::kOpus,
         {{"R128_TRACK_GAIN", "-2304"},
          {"R128_ALBUM_GAIN", "-1536"},
          {"REPLAYGAIN_TRACK_GAIN", "-9 dB"}}},
        {"MP3 TXXX",
         GainTagForm::kMp3Id3v2,
         {{"replaygain_track_gain", "-1 dB"}, {"replaygain_album_gain", "-6 dB"}}},
        {"WavPack APE",
         GainTagForm::kWavPack,
         {{"REPLAYGAIN_TRACK_GAIN", "-7 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-2 dB"}}},
        {"M4A freeform",
         GainTagForm::kM4a,
         {{"replaygain_track_gain", "-5 dB"}, {"replaygain_album_gain", "-3 dB"}}},
        {"WMA",
         GainTagForm::kWma,
         {{"REPLAYGAIN_TRACK_GAIN", "-2.5 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-3.5 dB"}}},
        {"untagged", GainTagForm::kFlac, {}},
        // A boost its tagged peak does not allow: the guard holds that peak at full scale.
        {"boost",
         GainTagForm::kFlac,
         {{"REPLAYGAIN_TRACK_GAIN", "+6 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.8"}}},
        {"WAV album only", GainTagForm::kWavId3v2, {{"REPLAYGAIN_ALBUM_GAIN", "-4 dB"}}},
    };
    return tones;
}

// The boost file with the guard on: 1 / 0.8.
const double kGuardedDb = -20.0 * std::log10(0.8);

struct ModeCase {
    const char* name;
    const char* settings;          // [preferences] lines
    std::vector<double> expectDb;  // one per tone, in Tones() order
};

const ModeCase kModes[] = {
    {"Off", "replaygain_mode=0\nreplaygain_default_db=-6\n", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Track",
     "replaygain_mode=1\nreplaygain_default_db=-6\nreplaygain_prevent_clipping=1\n",
     {-3, -2, -4, -1, -7, -5, -2.5, -6, kGuardedDb, -4}},
    // The preamp is added to tagged gains, not to the default; a file without an album
    // gain plays at its track gain, guarded by its track peak.
    {"AlbumWithPreamp",
     "replaygain_mode=2\nreplaygain_preamp_db=2\nreplaygain_default_db=-6\n"
     "replaygain_prevent_clipping=1\n",
     {-3, -2, 1, -4, 0, -1, -1.5, -6, kGuardedDb, -2}},
    // Shuffle is off (as on a first start), so album gains; without the guard the boost is
    // heard whole.
    {"AlbumUnlessShuffleUnguarded",
     "replaygain_mode=3\nreplaygain_prevent_clipping=0\n",
     {-5, -4, -1, -6, -2, -3, -3.5, 0, 6, -4}},
};

// Tone i is at 500 + 100 i Hz: a whole number of cycles in each window below, so that in a
// window that holds only one tone the others measure zero.
double FrequencyOf(size_t tone) {
    return 500.0 + 100.0 * static_cast<double>(tone);
}

// The level of each tone heard, in dB relative to the tone as written, or NaN when it was
// not heard. The recording is cut into windows of a fifth of a second, each given to the
// tone that is loudest in it; the first and last window of each tone may hold the one
// before or after it and are left out; the median of the others counts.
std::vector<double> LevelsDb(const std::vector<float>& stereo, size_t tones) {
    constexpr size_t kWindow = kRate / 5;
    std::vector<std::vector<double>> heard(tones);
    std::vector<double> window(kWindow);
    for (size_t start = 0; (start + kWindow) * 2 <= stereo.size(); start += kWindow) {
        for (size_t i = 0; i < kWindow; ++i) window[i] = stereo[(start + i) * 2];
        size_t loudest = 0;
        double amplitude = 0;
        for (size_t t = 0; t < tones; ++t) {
            const double a = quorvel::fixtures::ToneAmplitude(window, 1, 0, kRate, FrequencyOf(t));
            if (a > amplitude) {
                amplitude = a;
                loudest = t;
            }
        }
        if (amplitude > 0.01) heard[loudest].push_back(amplitude);
    }
    std::vector<double> levels;
    for (std::vector<double>& amplitudes : heard) {
        if (amplitudes.size() < 3) {
            levels.push_back(NAN);
            continue;
        }
        std::vector<double> inner(amplitudes.begin() + 1, amplitudes.end() - 1);
        std::nth_element(inner.begin(), inner.begin() + inner.size() / 2, inner.end());
        levels.push_back(20.0 * std::log10(inner[inner.size() / 2] / kAmplitude));
    }
    return levels;
}

class ReplayGainEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    QStringList WriteTones() {
        QStringList files;
        for (size_t i = 0; i < Tones().size(); ++i) {
            const TaggedTone& t = Tones()[i];
            quorvel::fixtures::ToneSpec tone =
                quorvel::fixtures::Tone(kRate, 2, FrequencyOf(i), kSeconds);
            tone.amplitude = kAmplitude;
            const fs::path path =
                root_ / ("tone " + std::to_string(i + 1) + GainTagExtension(t.form));
            EXPECT_TRUE(WriteGainTaggedTone(path.string(), t.form, tone, t.fields)) << t.name;
            files << QString::fromStdString(path.string());
        }
        return files;
    }

    // Plays `files` as one playlist with `settings` as the only [preferences] beside the
    // output's, from a fresh settings folder (no playlist of an earlier run); the level of
    // each tone heard.
    std::vector<double> Play(const QStringList& files, const std::string& settings) {
        const fs::path wav = root_ / "heard.wav";
        fs::remove(wav);
        fs::remove_all(portable_);
        fs::create_directories(portable_);
        std::ofstream(portable_ / "quorvel.ini", std::ios::binary)
            << "[preferences]\naudio_system_name=WaveFile\n"
            << settings << "[wavefile]\npath=" << wav.string() << "\nsample_rate=" << kRate
            << "\nspeed=4\n";
        QProcess* player = Start(program_, {});
        EXPECT_TRUE(WaitUntilListening(player));
        EXPECT_EQ(Finish(Start(program_, QStringList{"--add"} + files + QStringList{"--play"})), 0);
        const std::vector<double> levels = LevelsDb(WaitForTheEnd(wav), Tones().size());
        EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
        EXPECT_EQ(Finish(player), 0);
        return levels;
    }

    // The interleaved output once it has stopped growing for half a second.
    std::vector<float> WaitForTheEnd(const fs::path& wav) {
        std::vector<float> samples;
        size_t last = 0;
        int still = 0;
        for (int waited = 0; waited < kGuardMs && still < 5; waited += 100) {
            QThread::msleep(100);
            samples =
                quorvel::test_support::ReadWav(wav.string(), quorvel::test_support::Trailing::kRead)
                    .samples;
            still = samples.size() > 0 && samples.size() == last ? still + 1 : 0;
            last = samples.size();
        }
        return samples;
    }
};

// A lossy codec may change a tone's level by a few tenths of a dB on its own: each mode's
// levels are measured against those heard with ReplayGain off, which must be the written
// tone's within that error.
TEST_F(ReplayGainEndToEnd, EachToneIsHeardAtTheGainOfEveryMode) {
    InstallPortableProgram("");
    const QStringList files = WriteTones();
    const std::vector<double> off = Play(files, kModes[0].settings);
    ASSERT_EQ(off.size(), Tones().size());
    for (size_t i = 0; i < off.size(); ++i) {
        EXPECT_NEAR(off[i], 0.0, 0.6) << "off: " << Tones()[i].name;
    }
    for (const ModeCase& mode : kModes) {
        if (&mode == &kModes[0]) continue;
        const std::vector<double> levels = Play(files, mode.settings);
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_NEAR(levels[i] - off[i], mode.expectDb[i], 0.1)
                << mode.name << ": " << Tones()[i].name;
        }
    }
}

}  // namespace
