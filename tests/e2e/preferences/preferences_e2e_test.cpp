// The real program on a real (virtual) X display, driven with the keyboard as a user drives
// it: while a track plays through the Null output, the preferences window sets ReplayGain on
// its Playback page, stops playback from its audio page, chooses the WaveFile output and
// closes with Enter; the settings file then holds both and the track goes on into the WAV
// file from where it was. Needs Xvfb and xdotool; the test is skipped without them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "audio_fixtures.h"
#include "display_end_to_end_test.h"
#include "text_files.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::ReadWav;
using quorvel::test_support::Trailing;
using quorvel::test_support::WavContent;

constexpr int kRate = 44100;
constexpr double kTrackSeconds = 20;

class PreferencesEndToEnd : public quorvel::test_support::DisplayEndToEndTest {
  protected:
    void SetUp() override {
        DisplayEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        wav_ = root_ / "heard.wav";
        InstallPortableProgram(
            "; written by hand\n[preferences]\naudio_system_name=Null\n"
            "[null_output]\nsample_rate=44100\nspeed=1\n"
            "[wavefile]\npath=" +
            wav_.string() + "\nsample_rate=44100\nspeed=20\n");
        ini_ = portable_ / "quorvel.ini";
    }

    std::string Setting(const std::string& key) {
        const std::string text = ReadText(ini_);
        const size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) return "<none>";
        const size_t start = at + key.size() + 2;
        return text.substr(start, text.find('\n', start) - start);
    }
    // Presses `keys` and waits until `key` in the settings file reads `value`.
    bool PressUntil(const QString& keys, const std::string& key, const std::string& value) {
        Xdotool({"key", keys});
        return WaitFor([&] { return Setting(key) == value; });
    }

    fs::path wav_, ini_;
};

TEST_F(PreferencesEndToEnd, OutputChosenWhilePlayingTakesOverWhereTheTrackWas) {
    const std::string track = (root_ / "tone.flac").string();
    quorvel::fixtures::ToneSpec tone;
    tone.frequency = 440;
    tone.seconds = kTrackSeconds;
    ASSERT_TRUE(quorvel::fixtures::WriteFlacTone(track, tone));

    QProcess* player = Start(program_, {}, DisplayEnvironment());
    ASSERT_TRUE(WaitUntilListening(player));
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(player).size() == 1; })) << "no window";
    EXPECT_EQ(Finish(Start(program_, {"--add", QString::fromStdString(track), "--play"})), 0);
    QThread::msleep(1500);  // the Null output plays in real time meanwhile

    // OPTIONS, "&Preferences...": the window opens on the General page.
    ASSERT_TRUE(Press(player, "alt+o", 2));
    ASSERT_TRUE(Press(player, "p", 2));
    ASSERT_TRUE(WaitFor([&] { return Setting("last_page") == "0"; }));
    // The tree has the focus: down past "Media library" (the media library plugin is
    // installed) to "Playback", there while a track plays. Back from the
    // tree to its ReplayGain mode (the gains after it are disabled while it is off), "Track",
    // then on through the gains, which the mode enabled, and the clipping guard to the tree.
    ASSERT_TRUE(PressUntil("Down", "last_page", "1"));
    ASSERT_TRUE(PressUntil("Down", "last_page", "4"));
    Xdotool({"key", "--delay", "300", "shift+Tab", "t", "Tab", "Down", "Down", "Down", "Tab", "Up",
             "Tab", "space", "Tab"});
    // Down to "Audio system", shown as unavailable while playing.
    ASSERT_TRUE(PressUntil("Down", "last_page", "2"));
    // Back from the tree to the page's "Stop playback" button, which takes the focus back
    // to the tree as it disables itself.
    Xdotool({"key", "--delay", "300", "shift+Tab", "space"});
    // Away and back: now the real audio page.
    ASSERT_TRUE(PressUntil("Up", "last_page", "4"));
    ASSERT_TRUE(PressUntil("Down", "last_page", "2"));
    // Back twice from the tree: the resampler, then the audio system list.
    // Keys a little apart: a combo box that has just taken the focus may still be setting up.
    Xdotool({"key", "--delay", "300", "shift+Tab", "shift+Tab"});
    ASSERT_TRUE(PressUntil("w", "audio_system_name", "WaveFile"));
    EXPECT_EQ(Setting("resampler_sinc"), "<none>") << "staged until OK";
    EXPECT_EQ(Setting("replaygain_mode"), "<none>") << "staged until OK";
    ASSERT_TRUE(Press(player, "Return", 1));
    EXPECT_EQ(Setting("resampler_sinc"), "64");
    EXPECT_EQ(Setting("replaygain_mode"), "1");
    EXPECT_EQ(Setting("replaygain_preamp_db"), "-3");
    EXPECT_EQ(Setting("replaygain_default_db"), "1");
    EXPECT_EQ(Setting("replaygain_prevent_clipping"), "0");
    EXPECT_EQ(Setting("gapless"), "<none>") << "not changed, not written";

    // The track goes on through the WaveFile output, from where it was, to its end.
    WavContent heard;
    size_t frames = 0;
    ASSERT_TRUE(WaitFor([&] {
        heard = ReadWav(wav_.string(), Trailing::kRead);
        const size_t now = heard.channels ? heard.samples.size() / heard.channels : 0;
        const bool settled = now > 0 && now == frames;
        frames = now;
        return settled;
    })) << "nothing was written";
    ASSERT_EQ(heard.channels, 2);
    // One second of sound after the silence the output renders until the first block.
    size_t start = 0;
    while (start < heard.samples.size() && std::abs(heard.samples[start]) < 1e-3) ++start;
    start -= start % 2;
    const size_t count = std::min<size_t>(heard.samples.size() - start, 2 * kRate);
    const std::vector<double> second(heard.samples.begin() + static_cast<long>(start),
                                     heard.samples.begin() + static_cast<long>(start + count));
    EXPECT_NEAR(quorvel::fixtures::AnalyseChannel(second, 2, 0, kRate).frequency, 440, 5);
    EXPECT_GT(frames, static_cast<size_t>(kRate)) << "the rest of the track";
    EXPECT_LT(frames, static_cast<size_t>((kTrackSeconds - 1) * kRate)) << "not from the start";

    EXPECT_EQ(Finish(Start(program_, {"--exit"})), 0);
    EXPECT_EQ(Finish(player), 0);
    const std::string ini = ReadText(ini_);
    EXPECT_NE(ini.find("; written by hand\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("audio_system_name=WaveFile"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[wavefile]\npath=" + wav_.string()), std::string::npos) << ini;
}

}  // namespace
