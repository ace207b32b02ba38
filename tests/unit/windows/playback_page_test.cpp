// The Playback page of the preferences: what it shows for the stored settings (garbage
// read as the Player reads it), what OK, Apply and Cancel do with its changes, and the
// Player taking them while a track plays.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <string>

#include "playback/replay_gain.h"
#include "preferences_fixture.h"
#include "windows/pending_settings.h"
#include "windows/preferences_pages.h"

namespace {

using namespace preferences_test;
using playback::ReplayGainMode;

// These are control ids of the Playback page, looked up through `pageWindow()->Control`.
constexpr int kGapless = 1090;
constexpr int kPreventClipping = 1091;
constexpr int kMode = 1077;
constexpr int kPreamp = 1093;
constexpr int kDefaultGain = 1095;

class PlaybackPageTest : public PreferencesTest {
  protected:
    // Storing `last_page` beforehand makes the window open straight on the Playback page.
    windows::PlaybackPage* OpenOnPlaybackPage() {
        settings().WriteInt("preferences", "last_page", windows::kPlaybackPage);
        Open();
        return Shown<windows::PlaybackPage>();
    }
    // The static_cast relies on each id naming a control of that type.
    QCheckBox* Check(int id) {
        return static_cast<QCheckBox*>(window()->pageWindow()->Control(id));
    }
    QSpinBox* Spin(int id) { return static_cast<QSpinBox*>(window()->pageWindow()->Control(id)); }
    // What the page shows, in the order of the keys written below.
    std::string Showing() {
        return std::to_string(Check(kGapless)->isChecked()) + " " +
               Combo(kMode)->currentText().toStdString() + " " +
               std::to_string(Spin(kPreamp)->value()) + " " +
               std::to_string(Spin(kDefaultGain)->value()) + " " +
               std::to_string(Check(kPreventClipping)->isChecked()) + " " +
               (Spin(kPreamp)->isEnabled() ? "enabled" : "disabled");
    }
    // How many of the playback keys `ini` holds.
    static int PlaybackKeys(const std::string& ini) {
        int count = 0;
        // Only lines after a newline are counted, so the first line, the [preferences] header,
        // never counts. `compare` clamps its length at the end of the string, and each true match
        // adds 1.
        for (size_t at = ini.find('\n'); at != std::string::npos; at = ini.find('\n', at + 1))
            count += ini.compare(at + 1, 7, "gapless") == 0 ||
                     ini.compare(at + 1, 11, "replaygain_") == 0;
        return count;
    }
    playback::PlaybackSettings PlayerSettings() {
        // The Player's settings are read under `PlayerLock`, as with the fixture's other Player
        // access.
        PlayerLockGuard lock(PlayerLock());
        return player_->playbackSettings();
    }
};

TEST_F(PlaybackPageTest, ShowsTheStoredSettingsAsThePlayerReadsThemAndWritesNothing) {
    struct Case {
        const char* stored;  // [preferences] lines
        const char* shown;
    };
    // Traced cases: 99 and -40 are held to 15 and -15. A mode of 9 or -1 reads as Off. "abc" reads
    // as 0 and "2.5" as 2. A present but unreadable gapless or prevent-clipping value reads as 0,
    // while an absent one keeps its default of 1.
    const Case cases[] = {
        {"", "1 Off (default) 0 0 1 disabled"},
        {"gapless=0\nreplaygain_mode=2\nreplaygain_preamp_db=-6\nreplaygain_default_db=4\n"
         "replaygain_prevent_clipping=0\n",
         "0 Album -6 4 0 enabled"},
        {"replaygain_mode=3\n", "1 Album, track while shuffling 0 0 1 enabled"},
        {"replaygain_mode=1\nreplaygain_preamp_db=99\nreplaygain_default_db=-40\n",
         "1 Track 15 -15 1 enabled"},
        {"replaygain_mode=9\nreplaygain_preamp_db=abc\nreplaygain_default_db=2.5\n",
         "1 Off (default) 0 2 1 disabled"},
        {"replaygain_mode=-1\ngapless=yes\nreplaygain_prevent_clipping=\n",
         "0 Off (default) 0 0 0 disabled"},
    };
    for (const Case& c : cases) {
        const std::string ini =
            std::string("[preferences]\naudio_system_name=WaveFile\n") + "last_page=4\n" + c.stored;
        // The whole settings file is rewritten for each case, so no keys are left over from the
        // case before.
        std::ofstream(settings().path(), std::ios::binary | std::ios::trunc) << ini;
        ASSERT_NE(OpenOnPlaybackPage(), nullptr) << c.stored;
        EXPECT_EQ(Showing(), c.shown) << c.stored;
        EXPECT_TRUE(window()->pending().Empty()) << "opening stages nothing: " << c.stored;
        // Pressing Cancel, 1087, closes the window.
        Press(1087);
        EXPECT_EQ(PlaybackKeys(Ini()), PlaybackKeys(ini)) << "nothing is written back";
        // The stored lines must still be present word for word. For the empty case `find` of ""
        // always matches.
        EXPECT_NE(Ini().find(c.stored), std::string::npos) << Ini();
    }
}

TEST_F(PlaybackPageTest, ChangesWaitForApplyOrOkAndCancelDropsThem) {
    const playback::PlaybackSettings before = PlayerSettings();
    ASSERT_NE(OpenOnPlaybackPage(), nullptr);
    Check(kGapless)->click();
    Combo(kMode)->setCurrentIndex(Combo(kMode)->findText("Track"));
    EXPECT_TRUE(Spin(kPreamp)->isEnabled()) << "a mode other than off enables the gains";
    Spin(kPreamp)->setValue(-7);
    // The default-gain box holds 20 to its maximum of 15, the same limit seen when reading 99.
    Spin(kDefaultGain)->setValue(20);  // beyond the range: the box keeps to it
    Check(kPreventClipping)->click();
    // -999 is the fixture's value for a missing key, so nothing has reached the file yet.
    EXPECT_EQ(Int("replaygain_mode"), -999) << "staged, not written";
    // Once something is staged, Apply becomes enabled.
    EXPECT_TRUE(WaitForApply(true));

    // Away and back: the page shows the staged values.
    window()->SelectPage(windows::kGeneralPage);
    window()->SelectPage(windows::kPlaybackPage);
    EXPECT_EQ(Showing(), "0 Track -7 15 0 enabled");
    // Cancel drops the staged values: no key is written and the Player keeps its mode.
    Press(1087);
    for (const char* key : {"gapless", "replaygain_mode", "replaygain_preamp_db",
                            "replaygain_default_db", "replaygain_prevent_clipping"})
        EXPECT_EQ(Int(key), -999) << key;
    EXPECT_EQ(PlayerSettings().replayGainMode, before.replayGainMode);

    ASSERT_NE(OpenOnPlaybackPage(), nullptr);
    // A new opening shows the stored defaults again, so the staged values ended with the old
    // window.
    EXPECT_EQ(Showing(), "1 Off (default) 0 0 1 disabled");
    Combo(kMode)->setCurrentIndex(Combo(kMode)->findText("Album"));
    Spin(kPreamp)->setValue(5);
    ASSERT_TRUE(WaitForApply(true));
    // Apply, 1088, writes only the changed keys, hands them to the Player and leaves the window
    // open.
    Press(1088);
    EXPECT_EQ(Int("replaygain_mode"), 2);
    EXPECT_EQ(Int("replaygain_preamp_db"), 5);
    EXPECT_EQ(Int("gapless"), -999) << "only what was changed is written";
    playback::PlaybackSettings applied = PlayerSettings();
    EXPECT_EQ(applied.replayGainMode, ReplayGainMode::kAlbum);
    EXPECT_EQ(applied.preampDb, 5.0);
    // Gapless was never changed, so it keeps its default of true.
    EXPECT_TRUE(applied.gapless);

    Check(kGapless)->click();
    Combo(kMode)->setCurrentIndex(Combo(kMode)->findText("Off (default)"));
    // With the mode set to Off, the prevent-clipping box is disabled.
    EXPECT_FALSE(Check(kPreventClipping)->isEnabled());
    Press(1086);
    EXPECT_EQ(Int("gapless"), 0);
    EXPECT_EQ(Int("replaygain_mode"), 0);
    applied = PlayerSettings();
    EXPECT_FALSE(applied.gapless);
    EXPECT_EQ(applied.replayGainMode, ReplayGainMode::kOff);
    // The preamp stays at the 5 applied earlier, because OK writes only what this round changed.
    EXPECT_EQ(applied.preampDb, 5.0);
}

TEST_F(PlaybackPageTest, ReachableWhileATrackPlaysAndTakenWithoutStoppingIt) {
    // Each output the audio system asks for is recorded in `started_`, so a count of 1 after OK
    // means it was not restarted.
    audio_->Start(nullptr);
    PlayRow(1);
    // While a track plays, the Playback page still opens instead of the page asking to stop
    // playback first.
    ASSERT_NE(OpenOnPlaybackPage(), nullptr) << "not the \"stop playback first\" page";
    EXPECT_TRUE(audio_->IsRunning());
    Combo(kMode)->setCurrentIndex(Combo(kMode)->findText("Album, track while shuffling"));
    Spin(kDefaultGain)->setValue(-3);
    Press(1086);

    EXPECT_TRUE(audio_->IsRunning());
    EXPECT_EQ(started_.size(), 1u) << "the audio system was not restarted";
    const playback::PlaybackSettings applied = PlayerSettings();
    EXPECT_EQ(applied.replayGainMode, ReplayGainMode::kAlbumUnlessShuffle);
    EXPECT_EQ(applied.defaultDb, -3.0);
    PlayerLockGuard lock(PlayerLock());
    EXPECT_TRUE(player_->isLoaded());
    EXPECT_EQ(player_->currentIndex(), 1);
    EXPECT_FALSE(player_->paused());
}

}  // namespace
