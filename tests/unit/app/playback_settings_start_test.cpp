// The Player gets the gapless and ReplayGain settings from the settings file as the main
// window starts, and again from the preferences window the menu command opens.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "app/main_window.h"
#include "playback/replay_gain.h"
#include "tests/unit/app/main_window_fixture.h"
#include "windows/preferences_window.h"

namespace app_test {
namespace {

// Takes the player lock only while the settings are copied out by value, so callers can check the
// fields after the lock is released.
playback::PlaybackSettings PlayerSettings(MainDialog* window) {
    PlayerLockGuard lock(PlayerLock());
    return window->player()->playbackSettings();
}

TEST_F(MainWindowTest, PlayerStartsWithTheStoredPlaybackSettingsAndTakesAppliedOnes) {
    // Each stored value shows at start: gapless off, mode 2 read as album, and a preamp of -40 dB
    // that start-up holds to -15 dB. The stored page 4 makes the preferences window open on its
    // Playback page.
    settings_->WriteString("preferences", "gapless", "0");
    settings_->WriteString("preferences", "replaygain_mode", "2");
    settings_->WriteString("preferences", "replaygain_preamp_db", "-40");
    settings_->WriteString("preferences", "last_page", "4");
    MainDialog* window = Open(/*withAudio=*/true);
    playback::PlaybackSettings started = PlayerSettings(window);
    EXPECT_FALSE(started.gapless);
    EXPECT_EQ(started.replayGainMode, playback::ReplayGainMode::kAlbum);
    EXPECT_EQ(started.preampDb, -15.0) << "held to the range";

    window->SendCommand(res::kCmdPreferences);
    // The command puts the window in state_.preferences; qobject_cast yields null if it is some
    // other kind of widget.
    auto* preferences = qobject_cast<windows::PreferencesWindow*>(state_.preferences.data());
    ASSERT_NE(preferences, nullptr);
    ASSERT_NE(preferences->pageWindow(), nullptr) << "opened on the Playback page";
    // The casts are unchecked, so the page's control 1077 must be a combo box and its control 1093
    // a spin box.
    auto* mode = static_cast<QComboBox*>(preferences->pageWindow()->Control(1077));
    mode->setCurrentIndex(mode->findText("Track"));
    static_cast<QSpinBox*>(preferences->pageWindow()->Control(1093))->setValue(3);
    // Editing controls alone leaves the Player on album mode until the window applies them.
    EXPECT_EQ(PlayerSettings(window).replayGainMode, playback::ReplayGainMode::kAlbum)
        << "nothing before OK or Apply";
    // A QPointer turns null once its widget is destroyed, which is how the test sees that button
    // 1086 closed the window.
    QPointer<QWidget> open(preferences);
    static_cast<QPushButton*>(preferences->Control(1086))->click();
    ASSERT_TRUE(ServeUntil([&] { return open.isNull(); }));

    // Track mode and a 3 dB preamp inside the range arrive as set; gapless, left alone, stays off.
    const playback::PlaybackSettings applied = PlayerSettings(window);
    EXPECT_EQ(applied.replayGainMode, playback::ReplayGainMode::kTrack);
    EXPECT_EQ(applied.preampDb, 3.0);
    EXPECT_FALSE(applied.gapless);
}

}  // namespace
}  // namespace app_test
