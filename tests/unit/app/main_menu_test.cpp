// The main window's menu bar: its structure, the commands its items reach, and the check
// marks and greyed items the periodic refresh keeps up to date.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <regex>
#include <set>

#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

// Adds to the window fixture helpers for reaching menu items. Each test opens the window itself,
// and TearDown exits it if the test has not.
class MainMenuTest : public MainWindowTest {
  protected:
    kit::MenuBar& Menu() { return *state_.menu; }
    // Chooses the item as a click on it does.
    void Choose(int id) {
        // A missing id stops the helper with the id printed, rather than triggering a null action.
        // trigger() fires the action synchronously, as a click does.
        QAction* action = Menu().Item(id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // Check marks change only when the periodic refresh runs, so this keeps serving events until
    // the mark matches. It returns false after ServeUntil's 20 second guard.
    bool WaitForCheck(int id, bool checked) {
        return ServeUntil([&] { return Menu().IsChecked(id) == checked; });
    }
};

TEST_F(MainMenuTest, MenuBarHasTheFiveMenusInOrderWithTheirItems) {
    Open();
    ASSERT_TRUE(state_.menu);
    struct Popup {
        const char* title;
        std::vector<int> ids;  // separators left out
    } expected[] = {
        {"&FILE", {40220, 40349, 40217, 40350, 40344, 40345, 40215}},
        {"&EDIT",
         {40600, 40601, 40316, 40357, 40358, 40359, 40186, 40313, 40314, 40317, 40304, 40305,
          40306, 40307, 40308, 40309, 40310, 40312, 40318, 40319, 40320, 40321, 40322, 40347}},
        {"&PLAY",
         {40201, 40202, 40203, 40204, 40205, 40348, 40302, 40303, 40277, 40278, 40224, 40225, 40208,
          40367, 40213}},
        {"&OPTIONS", {40242, 40243, 40294, 40610, 40214}},
        {"&HELP", {40325, 40247, 40222, 40212, 40226, 40246, 40245, 40223}},
    };
    // The five top-level actions each carry a popup, and their texts are compared with the table's
    // titles.
    QList<QAction*> bar = Menu().actions();
    ASSERT_EQ(bar.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Popup& popup = expected[i];
        EXPECT_EQ(bar[i]->text(), popup.title);
        ASSERT_NE(bar[i]->menu(), nullptr);
        // Separators are dropped so the remaining items line up one by one with the table's ids.
        std::vector<QAction*> items;
        for (QAction* action : bar[i]->menu()->actions())
            if (!action->isSeparator()) items.push_back(action);
        ASSERT_EQ(items.size(), popup.ids.size()) << popup.title;
        for (size_t j = 0; j < items.size(); ++j)
            EXPECT_EQ(items[j], Menu().Item(popup.ids[j])) << popup.title << " " << popup.ids[j];
    }
    // Texts are compared exactly, with the ampersand mnemonic and the shortcut text after the tab.
    EXPECT_EQ(Menu().Item(res::kCmdExit)->text(), "E&xit\t Ctrl+Q");
    EXPECT_EQ(Menu().Item(res::kCmdSortMenu)->text(), "&Sort...\tCtrl+S");
    // Headers are items with ids of their own and stay greyed, as the greying test checks.
    EXPECT_EQ(Menu().Item(res::kHeaderTextFile)->text(), "Text file:");
    EXPECT_EQ(Menu().Item(res::kHeaderOnline)->text(), "Online:");
}

TEST_F(MainMenuTest, ChosenItemsReachTheirCommandsAndCheckMarksFollowTheRefresh) {
    // Written before Open, so the window starts showing the remaining time.
    settings_->WriteInt("quorvel", "time_elapsed", 0);
    MainDialog* window = Open();
    // The time display marks come from the settings at start.
    EXPECT_FALSE(Menu().IsChecked(res::kCmdTimeElapsed));
    EXPECT_TRUE(Menu().IsChecked(res::kCmdTimeRemaining));

    Choose(res::kCmdRepeat);
    {
        PlayerLockGuard lock(PlayerLock());
        // The choice reaches the player at once; only the check mark waits for the refresh.
        EXPECT_TRUE(window->player()->repeatOn());
    }
    EXPECT_FALSE(Menu().IsChecked(res::kCmdRepeat));  // until the next refresh
    ASSERT_TRUE(WaitForCheck(res::kCmdRepeat, true));
    // Choosing a checked item leaves its mark to the refresh as well.
    Choose(res::kCmdRepeat);
    EXPECT_TRUE(Menu().IsChecked(res::kCmdRepeat));
    ASSERT_TRUE(WaitForCheck(res::kCmdRepeat, false));

    Choose(res::kCmdShuffle);
    Choose(res::kCmdStopAfterCurrent);
    Choose(res::kCmdVolumeDown);
    Choose(res::kCmdVolumeDown);
    Choose(res::kCmdVolumeUp);
    {
        PlayerLockGuard lock(PlayerLock());
        // Two steps down and one up from the default 0 dB leave -2.0 dB.
        EXPECT_EQ(window->player()->volumeDecibels(), -2.0);
    }
    Choose(res::kCmdMute);
    Choose(res::kCmdTimeElapsed);
    // Once this mark has changed a refresh has run after every choice above, so the marks checked
    // next reflect the same refresh.
    ASSERT_TRUE(WaitForCheck(res::kCmdTimeElapsed, true));
    EXPECT_FALSE(Menu().IsChecked(res::kCmdTimeRemaining));
    EXPECT_TRUE(Menu().IsChecked(res::kCmdShuffle));
    EXPECT_TRUE(Menu().IsChecked(res::kCmdStopAfterCurrent));
    EXPECT_TRUE(Menu().IsChecked(res::kCmdMute));
    // Nothing is loaded: Stop carries the mark, Play and Pause do not.
    EXPECT_TRUE(Menu().IsChecked(res::kCmdStop));
    EXPECT_FALSE(Menu().IsChecked(res::kCmdPlay));
    EXPECT_FALSE(Menu().IsChecked(res::kCmdPause));
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& p = *window->player();
        EXPECT_TRUE(p.shuffleOn());
        EXPECT_TRUE(p.stopAfterCurrent());
        EXPECT_TRUE(p.muted());
        EXPECT_TRUE(p.showElapsed());
    }

    // Exit clears state_.handle and posts quit code 0 at once, but the window is deleted later, so
    // the QPointer is awaited.
    QPointer<MainDialog> alive(window);
    Choose(res::kCmdExit);
    EXPECT_EQ(state_.handle, nullptr);
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    EXPECT_TRUE(ServeUntil([&] { return alive.isNull(); }));
    // Shuffle, chosen earlier through the menu, was written by Exit.
    EXPECT_EQ(Int("shuffle"), 1);
}

TEST_F(MainMenuTest, OnlyItemsWhoseWindowOrFileTaskIsMissingAreGreyed) {
    MainDialog* window = Open();
    // No media library plugin is loaded here: its window has nothing to show.
    const std::set<int> greyed{res::kHeaderTextFile, res::kHeaderOnline, res::kCmdMediaLibrary};
    // Each command id of the bar is checked for both its enabled state and whether the window
    // handles it.
    for (int id : Menu().CommandIds()) {
        const bool expectGreyed = greyed.count(id) != 0;
        // Paste, Undo and Redo have their operations but stay grey while nothing has been
        // copied or changed.
        const bool untilUsed = id == res::kCmdPaste || id == res::kCmdUndo || id == res::kCmdRedo;
        EXPECT_EQ(Menu().IsEnabled(id), !expectGreyed && !untilUsed) << id;
        // Paste, Undo and Redo are handled even while greyed, so only the set above answers false
        // here.
        EXPECT_EQ(window->HandlesCommand(id), !expectGreyed) << id;
    }
    // Header ids are checked on their own too, so they are covered whether or not CommandIds lists
    // them.
    for (int header : {res::kHeaderTextFile, res::kHeaderOnline})
        EXPECT_FALSE(Menu().IsEnabled(header)) << header;

    // Copied tracks enable Paste at the next refresh.
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->SetTrackClipboard(std::make_unique<playback::TrackClipboard>("x"));
        // The repeat change gives the refresh something visible to wait for, and seeing it proves
        // a refresh ran after the clipboard was filled.
        window->player()->setRepeatOn(true);
    }
    ASSERT_TRUE(WaitForCheck(res::kCmdRepeat, true));  // a refresh has run
    EXPECT_TRUE(Menu().IsEnabled(res::kCmdPaste));
}

TEST_F(MainMenuTest, UndoAndRedoItemsNameTheirStepsAndGreyWithoutOne) {
    MainDialog* window = Open();
    playlist::Playlist& list = state_.playlistView->playlist();
    std::vector<playlist::CellTexts> rows(3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i][playlist::kPathCell] = "/music/" + std::to_string(i);
    list.model().appendRows(std::move(rows), {0, 1, 2});
    list.SyncPaths();
    list.Renumber();
    // Row 1 is selected, so Remove Selected takes one of the three rows.
    list.SelectRows(1, 1, 1);
    // Both texts change only on refresh, so the wait ends once the Undo and Redo items show the
    // expected pair together.
    auto refreshed = [&](const char* undo, const char* redo) {
        return ServeUntil([&] {
            return Menu().Item(res::kCmdUndo)->text() == undo &&
                   Menu().Item(res::kCmdRedo)->text() == redo;
        });
    };
    Choose(res::kCmdRemoveSelected);
    EXPECT_EQ(list.model().count(), 2);
    // After the delete, Undo names its step and Redo has none, so Redo stays greyed.
    ASSERT_TRUE(refreshed("&Undo Delete\t Ctrl+Z", "&Redo\t Ctrl+Shift+Z"));
    EXPECT_TRUE(Menu().IsEnabled(res::kCmdUndo));
    EXPECT_FALSE(Menu().IsEnabled(res::kCmdRedo));
    // SendCommand reaches the same command handling without going through a menu action.
    window->SendCommand(res::kCmdUndo);
    EXPECT_EQ(list.model().count(), 3);
    ASSERT_TRUE(refreshed("&Undo\t Ctrl+Z", "&Redo Delete\t Ctrl+Shift+Z"));
    EXPECT_FALSE(Menu().IsEnabled(res::kCmdUndo));
    EXPECT_TRUE(Menu().IsEnabled(res::kCmdRedo));
    Choose(res::kCmdRedo);
    EXPECT_EQ(list.model().count(), 2);
}

TEST_F(MainMenuTest, PlaylistQueueAndHelpItemsReachTheirOperations) {
    MainDialog* window = Open();
    playlist::Playlist& list = state_.playlistView->playlist();
    for (const char* path : {"/m/a.flac", "/m/b.flac", "/m/c.flac"}) list.AddFile(path);
    Choose(res::kCmdSelectAll);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1, 2}));
    Choose(res::kCmdSelectNone);
    EXPECT_TRUE(list.SelectedRows().empty());

    {
        PlayerLockGuard lock(PlayerLock());
        // The queue order differs from the playlist order, so removing the last queued path takes
        // /m/b.flac, not /m/c.flac.
        window->player()->playQueue() = {"/m/a.flac", "/m/c.flac", "/m/b.flac"};
    }
    Choose(res::kCmdRemoveFromQueue);  // the last queued path, whatever is selected
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(window->player()->playQueue(), (playback::PlayQueue{"/m/a.flac", "/m/c.flac"}));
    }
    Choose(res::kCmdClearQueue);
    // Clear Playlist empties both the model and the player's path list.
    Choose(res::kCmdClearPlaylist);
    EXPECT_EQ(list.model().count(), 0);
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_TRUE(window->player()->playQueue().empty());
        EXPECT_TRUE(window->player()->pathList().empty());
    }

    Choose(res::kCmdDocumentation);
    // The documentation path is the program folder, which the fixture sets to folder_ with a
    // trailing slash, plus documentation.txt.
    EXPECT_EQ(ui_.opened, std::vector<std::string>{folder_.string() + "/documentation.txt"});
    Choose(res::kCmdVersion);
    ASSERT_EQ(ui_.messages.size(), 1u);
    // The version box is shown with the window as its owner.
    EXPECT_TRUE(ui_.messages[0].hadOwner);
    EXPECT_EQ(ui_.messages[0].caption, "Version details");
    // Pins the layout of the version text: a three-part version with a lower-case build tag, then
    // the build time (a month abbreviation, a day padded with a space, the year and a 24-hour
    // time), then a 40-digit hex commit id.
    std::regex text(
        "Quorvel version: [0-9]+\\.[0-9]+\\.[0-9]+ \\([a-z0-9_]+\\)\n\n"
        "Build timestamp: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"
        "Git commit: [0-9a-f]{40}");
    EXPECT_TRUE(std::regex_match(ui_.messages[0].text, text)) << ui_.messages[0].text;
}

}  // namespace
}  // namespace app_test
