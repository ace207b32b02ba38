/*
 * Drives the main window through the shared fixture. Each test writes settings first, opens the
 * window, and then acts through the player, commands, forwarded messages or synthetic input
 * events. It then checks the window, its timers and the settings written back. Player state is
 * only touched inside a PlayerLockGuard. Anything that appears through a periodic refresh (title,
 * timers, autosave) is awaited with ServeUntil, while Exit and close act at once, up to the
 * deferred delete of the window. Tests that need an audio device pass true to Open, which installs
 * the silent output and the manual audio thread mode.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <fstream>
#include <iterator>

#include "app/command_list.h"
#include "comma_locale.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndExitSavesThem) {
    MainDialog* window = Open();
    EXPECT_EQ(state_.handle, window);
    EXPECT_EQ(window->windowTitle(), "Quorvel");
    // With an empty settings file the window starts at 50,50 with a size of 1024 by 768, and Exit
    // later writes these same values back.
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(1024, 768));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_TRUE(window->HasTimer(kTitleTimer));
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& p = *window->player();
        EXPECT_EQ(p.volumeDecibels(), 0.0);
        EXPECT_FALSE(p.repeatOn());
        EXPECT_FALSE(p.shuffleOn());
        EXPECT_TRUE(p.showElapsed());
        // With no tracks loaded the current index is 0, and current_track is saved as 0 on exit.
        EXPECT_EQ(p.currentIndex(), 0);
    }
    // The menu bar on top, the transport strip below it, the playlist panel filling the rest.
    ASSERT_TRUE(state_.menu && state_.transportPanel && state_.playlistView);
    // The menu height is read from the widget rather than assumed, so the other rectangles are
    // derived from it.
    int menuHeight = state_.menu->height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(state_.menu->geometry(), QRect(0, 0, 1024, menuHeight));
    EXPECT_EQ(state_.transportPanel->geometry(),
              QRect(0, menuHeight, 1024, state_.transportPanel->height()));
    EXPECT_EQ(state_.playlistView->geometry().top(), menuHeight + state_.transportPanel->height());
    // Bottom 767 is the last pixel row of the 768-high window, so the playlist fills everything
    // below the strip.
    EXPECT_EQ(state_.playlistView->geometry().bottom(), 767);
    // No audio system is configured: the preferences page to choose one is remembered.
    EXPECT_EQ(settings_->ReadInt("preferences", "last_page", 0), 2);

    Exit();
    // Exit posts exactly one quit code, 0, through the env's postQuit hook.
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    struct Key {
        const char* key;
        int value;
    } keys[] = {
        {"main_wnd_x", 50},        {"main_wnd_y", 50},   {"main_wnd_w", 1024}, {"main_wnd_h", 768},
        {"main_wnd_maximized", 0}, {"current_track", 0}, {"repeat", 0},        {"shuffle", 0},
        {"time_elapsed", 1}};
    for (const Key& k : keys) EXPECT_EQ(Int(k.key), k.value) << k.key;
    // The volume is stored as text with two decimals, so the default 0 dB is written as "0.00".
    EXPECT_EQ(settings_->ReadString("quorvel", "volume_db", ""), "0.00");
}

TEST_F(MainWindowTest, StoredStateIsRestoredAndVolumeTextIsReadLikeAtof) {
    struct Case {
        const char* text;
        double decibels;
        const char* saved;
    } cases[] = {
        {"-12.5", -12.5, "-12.50"},
        {"not a number", 0.0, "0.00"},
        {"-200", -150.0, "-150.00"},  // the Player clamps
        {"-3dB", -3.0, "-3.00"},
        {"inf", 0.0, "0.00"},  // nothing non-finite: every volume step must still work
        {"-inf", 0.0, "0.00"},
        {"nan", 0.0, "0.00"},
        {"0x10", 0.0, "0.00"},  // 16 dB, clamped
    };
    // Each case opens and exits a new window on the same settings file, rewriting every key first,
    // so one round's saved values cannot leak into the next.
    for (const Case& c : cases) {
        settings_->WriteString("quorvel", "volume_db", c.text);
        settings_->WriteInt("quorvel", "repeat", 1);
        settings_->WriteInt("quorvel", "shuffle", 1);
        settings_->WriteInt("quorvel", "time_elapsed", 0);
        MainDialog* window = Open();
        {
            PlayerLockGuard lock(PlayerLock());
            playback::Player& p = *window->player();
            // Traced examples: "-200" parses to -200 and is clamped to -150, "-3dB" keeps its
            // leading number -3, and "0x10" reads as 16 and is clamped to 0. Text that parses to
            // infinity or NaN falls back to 0.
            EXPECT_EQ(p.volumeDecibels(), c.decibels) << c.text;
            EXPECT_TRUE(p.repeatOn());
            EXPECT_TRUE(p.shuffleOn());
            EXPECT_FALSE(p.showElapsed());
        }
        Exit();
        // The saved text comes from the clamped value, not the stored text, so unreadable text is
        // replaced by "0.00" on exit.
        EXPECT_EQ(settings_->ReadString("quorvel", "volume_db", ""), c.saved) << c.text;
        EXPECT_EQ(Int("repeat"), 1);
        EXPECT_EQ(Int("time_elapsed"), 0);
    }
}

TEST_F(MainWindowTest, VolumeIsReadAndWrittenWithAPointUnderADecimalCommaLocale) {
    // Under a decimal comma locale a locale-following parse would stop at the point and give -12,
    // so -12.5 shows the point is read regardless of locale.
    ASSERT_TRUE(quorvel::test_support::UseCommaLocale());
    settings_->WriteString("quorvel", "volume_db", "-12.50");
    MainDialog* window = Open();
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(window->player()->volumeDecibels(), -12.5);
    }
    Exit();
    // The C locale is restored before the saved text is read.
    quorvel::test_support::UseCLocale();
    EXPECT_EQ(settings_->ReadString("quorvel", "volume_db", ""), "-12.50");
}

TEST_F(MainWindowTest, SizeThatIsNoNumberIsClampedToAUsableWindow) {
    settings_->WriteString("quorvel", "main_wnd_w", "wide");
    settings_->WriteString("quorvel", "main_wnd_h", "0");
    // "wide" has no number and 0 is too small, yet the window still comes up at least 200 by 150.
    MainDialog* window = Open();
    EXPECT_GE(window->width(), 200);
    EXPECT_GE(window->height(), 150);
}

TEST_F(MainWindowTest, GeometryKeepsTheNormalFrameAndSkipsNegativePositions) {
    settings_->WriteInt("quorvel", "main_wnd_x", 120);
    settings_->WriteInt("quorvel", "main_wnd_y", 80);
    settings_->WriteInt("quorvel", "main_wnd_w", 700);
    settings_->WriteInt("quorvel", "main_wnd_h", 500);
    MainDialog* window = Open();
    EXPECT_EQ(window->pos(), QPoint(120, 80));
    EXPECT_EQ(window->size(), QSize(700, 500));

    window->resize(640, 480);
    // Moving to a negative x must not replace the saved x, but the resize to 640 by 480 is kept.
    // savedGeometry therefore mixes the old position with the new size.
    window->move(-300, 40);  // partly on a monitor left of the primary one
    ServeUntil([&] { return window->pos().x() == -300; });
    EXPECT_EQ(state_.savedGeometry.x, 120);
    EXPECT_EQ(state_.savedGeometry.width, 640);

    // Maximising keeps the normal frame in savedGeometry and only sets main_wnd_maximized to 1.
    window->showMaximized();
    ServeUntil([&] { return window->isMaximized(); });
    Exit();
    EXPECT_EQ(Int("main_wnd_x"), 120);
    EXPECT_EQ(Int("main_wnd_y"), 80);
    EXPECT_EQ(Int("main_wnd_w"), 640);
    EXPECT_EQ(Int("main_wnd_h"), 480);
    EXPECT_EQ(Int("main_wnd_maximized"), 1);

    // The next start restores the normal frame, then maximises.
    window = Open();
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(MainWindowTest, TitleShowsQueueHeadAndTransientStatusThenReturns) {
    MainDialog* window = Open();
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& p = *window->player();
        // Paths /m/1 to /m/15 fill indices 0 to 14. The queue head /m/12 sits at index 11 and is
        // shown as 12, and [3] is the queue length.
        for (int i = 1; i <= 15; ++i) p.pathList().push_back("/m/" + std::to_string(i));
        p.playQueue() = {"/m/12", "/m/3", "/m/4"};
    }
    // ComposeTitle returns the text at once, while windowTitle only follows when the title timer
    // ticks.
    EXPECT_EQ(window->ComposeTitle(), "Quorvel | Next: 12 [3]");
    ASSERT_TRUE(ServeUntil([&] { return window->windowTitle() == "Quorvel | Next: 12 [3]"; }));
    {
        PlayerLockGuard lock(PlayerLock());
        // Erasing index 11 removes /m/12 itself, so the head is no longer in the list and the
        // title shows 1.
        window->player()->pathList().erase(window->player()->pathList().begin() + 11);
    }
    EXPECT_EQ(window->ComposeTitle(), "Quorvel | Next: 1 [3]");

    std::vector<QString> titles;
    QObject::connect(window, &QWidget::windowTitleChanged,
                     [&](const QString& t) { titles.push_back(t); });
    // The transient status stops the title timer so the status stays visible. Once the timer is
    // back, its next tick puts the composed title back, which is the last title recorded.
    window->ShowTransientStatus("| Cut 42 bytes");
    EXPECT_FALSE(window->HasTimer(kTitleTimer));
    ASSERT_TRUE(ServeUntil([&] { return window->HasTimer(kTitleTimer); }));
    ASSERT_TRUE(ServeUntil([&] { return titles.size() >= 2; }));
    EXPECT_EQ(titles.front(), "Quorvel | Cut 42 bytes");
    EXPECT_EQ(titles.back(), "Quorvel | Next: 1 [3]");
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->playQueue().clear();
    }
    // With the queue empty the title is the program name alone.
    EXPECT_EQ(window->ComposeTitle(), "Quorvel");
}

TEST_F(MainWindowTest, ARowDragShowsItsTargetInTheTitleAndTheRefreshRestoresItAfterwards) {
    MainDialog* window = Open();
    playlist::PlaylistView& view = *state_.playlistView;
    for (int i = 0; i < 5; ++i) view.AddFile("/m/" + std::to_string(i) + ".flac");
    view.playlist().SelectRows(1, 1, 1);
    playlist::PlaylistTable& table = view.table();
    // Builds each event at the centre of column 2 of the given row and sends it straight to the
    // table's viewport, as a real pointer would.
    auto mouse = [&](QEvent::Type type, int row, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF pos = table.visualRect(view.playlist().model().index(row, 2)).center();
        QMouseEvent event(type, pos, table.viewport()->mapToGlobal(pos), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, 3, Qt::NoButton, Qt::LeftButton);
    // Pressing on row 1 and moving over rows 2 and 3 starts a row drag. The title shows "Move to
    // 4", one more than target row index 3.
    mouse(QEvent::MouseMove, 3, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(table.dragging());
    EXPECT_EQ(window->windowTitle(), "Quorvel | Move to 4");
    // Releasing ends the drag, and the next refresh puts the plain title back.
    mouse(QEvent::MouseButtonRelease, 3, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(ServeUntil([&] { return window->windowTitle() == "Quorvel"; }))
        << window->windowTitle().toStdString();
}

TEST_F(MainWindowTest, AnIdleWindowSleepsAndAKeyWakesItsRefresh) {
    MainDialog* window = Open(true);
    // With audio open and no input, the window puts its refresh to sleep, and every timer checked
    // below stops.
    ASSERT_TRUE(ServeUntil([&] { return !window->RefreshAwake(); }));
    EXPECT_FALSE(window->HasTimer(kTitleTimer));
    EXPECT_FALSE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_FALSE(state_.transportPanel->HasTimer(kTransportRefreshTimer));
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->pathList() = {"/m/1", "/m/2"};
        // The player is changed directly, with no event to wake the window.
        window->player()->playQueue() = {"/m/2"};
    }
    // Asleep, a change without an event is not looked for; the next key shows it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    // A key press wakes the refresh synchronously: the timers are back before any event is
    // processed.
    QApplication::sendEvent(window, &key);
    EXPECT_TRUE(window->RefreshAwake());
    EXPECT_TRUE(window->HasTimer(kTitleTimer));
    EXPECT_TRUE(state_.transportPanel->HasTimer(kTransportRefreshTimer));
    EXPECT_TRUE(ServeUntil([&] { return window->windowTitle() == "Quorvel | Next: 2 [1]"; }));
    // Minimised, the strip sleeps even while the title still ticks.
    window->showMinimized();
    ServeUntil([&] { return window->isMinimized(); });
    ASSERT_TRUE(ServeUntil([&] { return !state_.transportPanel->HasTimer(kTransportRefreshTimer); }));
    window->showNormal();
    EXPECT_TRUE(ServeUntil([&] { return state_.transportPanel->HasTimer(kTransportRefreshTimer); }));
}

TEST_F(MainWindowTest, GoesOfflineInTheBackgroundAndOnlineWhenActivated) {
    MainDialog* window = Open(true);
    ASSERT_TRUE(window->audioSystem()->IsRunning());

    // Deactivation stops the audio system and the three timers at once and marks the title
    // Offline. Activation reverses all of it.
    window->SendActivateApp(false);
    EXPECT_FALSE(window->audioSystem()->IsRunning());
    EXPECT_EQ(window->windowTitle(), "Quorvel | Offline");
    EXPECT_FALSE(window->HasTimer(kTitleTimer));
    EXPECT_FALSE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_FALSE(state_.transportPanel->HasTimer(kTransportRefreshTimer));

    window->SendActivateApp(true);
    EXPECT_TRUE(window->audioSystem()->IsRunning());
    EXPECT_EQ(window->windowTitle(), "Quorvel");
    EXPECT_TRUE(window->HasTimer(kTitleTimer));
    EXPECT_TRUE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_TRUE(state_.transportPanel->HasTimer(kTransportRefreshTimer));

    // With the preferences window open, deactivation changes nothing.
    QWidget preferences;
    // While state_.preferences points at a window, deactivation keeps the audio running. The
    // pointer is cleared again before the local widget goes out of scope.
    state_.preferences = &preferences;
    window->SendActivateApp(false);
    EXPECT_TRUE(window->audioSystem()->IsRunning());
    state_.preferences = nullptr;

    // Hidden, nothing of the program is active: the idle check releases the device.
    window->hide();
    // Hiding sends no deactivation here; the periodic idle check notices that nothing is active
    // and releases the device.
    ASSERT_TRUE(ServeUntil([&] { return !window->audioSystem()->IsRunning(); }));
    EXPECT_EQ(window->windowTitle(), "Quorvel | Offline");
}

TEST_F(MainWindowTest, ForwardedCommandsReachTheirActionsAndBadOnesAreIgnored) {
    MainDialog* window = Open();
    // SendCopyData reports whether the message was accepted. Unknown commands 0 and 99 are
    // accepted and ignored.
    EXPECT_TRUE(window->SendCopyData(CmdHide, ""));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->SendCopyData(CmdShow, ""));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->SendCopyData(0, ""));
    EXPECT_TRUE(window->SendCopyData(99, "junk"));
    // An AddFile payload without a terminating NUL is rejected. Text after the first NUL is
    // ignored, so "/m/c.flac\0junk" adds /m/c.flac.
    EXPECT_FALSE(window->SendCopyData(CmdAddFile, "no terminator.flac"));
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, PathPayload("/m/a b.flac")));
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, std::string("/m/c.flac\0junk", 14)));
    // Accepted, but BlankTagsForFlac reads only ".flac" paths, so this one never reaches the list.
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, PathPayload("/m/unreadable.txt")));
    // The files are read ahead and appended in their order; a command after them sees them.
    EXPECT_TRUE(window->SendCopyData(CmdStop, ""));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(window->player()->pathList(), (playback::PathList{"/m/a b.flac", "/m/c.flac"}));
    }
    EXPECT_EQ(state_.playlistView->playlist().model().count(), 2);
    EXPECT_TRUE(window->SendCopyData(CmdNewPlaylist, ""));
    EXPECT_EQ(state_.playlistView->playlist().model().count(), 0);
    // Stop and Next on an empty playlist must not end the program, so quitCodes_ stays empty.
    EXPECT_TRUE(window->SendCopyData(CmdStop, ""));
    EXPECT_TRUE(window->SendCopyData(CmdNext, ""));
    EXPECT_TRUE(quitCodes_.empty());

    // The close box takes the Exit path.
    QPointer<MainDialog> alive(window);
    // close() runs the same path as Exit: the handle is cleared, quit code 0 is posted and the
    // settings are written.
    window->close();
    EXPECT_EQ(state_.handle, nullptr);
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    EXPECT_TRUE(ServeUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(Int("main_wnd_w"), 1024);
}

// Rows in a saved playlist file.
size_t SavedRows(const fs::path& path) {
    // A missing file gives an empty string and 0 rows, so callers can poll before the first
    // autosave.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t rows = 0;
    // Searching again from at + 1 counts each "<PLAYLIST_ITEM" tag exactly once.
    for (size_t at = text.find("<PLAYLIST_ITEM"); at != std::string::npos;
         at = text.find("<PLAYLIST_ITEM", at + 1))
        ++rows;
    return rows;
}

TEST_F(MainWindowTest, ChangesAreSavedAShortWhileAfterTheyHappenWithoutExit) {
    // Short autosave timings, so the saves land well inside ServeUntil's wait.
    autosave_ = {50, 200, 20};
    MainDialog* window = Open();
    const fs::path qpl = folder_ / "quorvel.qpl";
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, PathPayload("/music/one.flac")));
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->SetVolumeDecibels(-6.5);
        window->player()->setRepeatOn(true);
    }
    // Waits until the settings and the playlist file both hold the changes, with the window still
    // open.
    ASSERT_TRUE(ServeUntil([&] {
        return Int("repeat") == 1 && settings_->ReadString("quorvel", "volume_db", "") == "-6.50" &&
               SavedRows(qpl) == 1;
    }));
    // The window is still open: nothing of this came from closing it.
    EXPECT_EQ(state_.handle, window);

    // A later change is saved again; closing still saves the last state.
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, PathPayload("/music/two.flac")));
    ASSERT_TRUE(ServeUntil([&] { return SavedRows(qpl) == 2; }));
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->setShuffleOn(true);
    }
    // Shuffle changed after the last autosave wait is still saved, because Exit writes the final
    // state.
    Exit();
    EXPECT_EQ(Int("shuffle"), 1);
}

}  // namespace
}  // namespace app_test
