// The "Preferences..." command of the main window: it opens the preferences window once,
// the window lets the idle audio system go and starts it again as it closes, its colours
// reach the playlist, and the program can end while it is open.
#include <gtest/gtest.h>

#include <QPushButton>

#include "playlist/playlist_table.h"
#include "tests/unit/app/main_window_fixture.h"
#include "windows/preferences_pages.h"

namespace app_test {
namespace {

using PreferencesCommandTest = MainWindowTest;

windows::PreferencesWindow* Preferences(MainWindow& state) {
    return qobject_cast<windows::PreferencesWindow*>(state.preferences.data());
}

TEST_F(PreferencesCommandTest, ColoursChosenThereReachThePlaylistOnOk) {
    MainDialog* window = Open(true);
    ASSERT_TRUE(window->audioSystem()->IsRunning());
    window->SendCommand(res::kCmdPreferences);
    windows::PreferencesWindow* preferences = Preferences(state_);
    ASSERT_NE(preferences, nullptr);
    window->SendCommand(res::kCmdPreferences);
    EXPECT_EQ(Preferences(state_), preferences) << "one window, focused again";
    EXPECT_FALSE(window->audioSystem()->IsRunning()) << "idle: the device is let go";

    ui_.colorAnswers = {0x102030};
    auto* general = qobject_cast<windows::GeneralPage*>(preferences->pageWindow());
    ASSERT_NE(general, nullptr);
    static_cast<QPushButton*>(general->Control(1086))->click();
    static_cast<QPushButton*>(preferences->Control(1086))->click();  // OK

    EXPECT_EQ(state_.preferences, nullptr);
    EXPECT_TRUE(window->audioSystem()->IsRunning()) << "started again as the window closed";
    EXPECT_EQ(settings_->ReadInt("preferences", "pl_bg_color", -1), 0x102030);
    const QPalette palette = state_.playlistView->table().palette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(PreferencesCommandTest, ExitWithTheWindowOpenClosesItFirst) {
    MainDialog* window = Open(true);
    window->SendCommand(res::kCmdPreferences);
    QPointer<windows::PreferencesWindow> preferences(Preferences(state_));
    ASSERT_FALSE(preferences.isNull());
    Exit();
    EXPECT_TRUE(ServeUntil([&] { return preferences.isNull(); }));
    EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
}  // namespace app_test
