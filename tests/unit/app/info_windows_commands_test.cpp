// The help menu's windows and the exact-volume box, reached through the main window's
// commands: each opens once, a second command focuses it, and the volume box sets the
// Player's volume.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "kit/dialog.h"
#include "tests/unit/app/main_window_fixture.h"
#include "text_files.h"
#include "windows/changelog_window.h"
#include "windows/exact_volume.h"
#include "windows/license_window.h"

namespace app_test {
namespace {

class InfoWindowsCommandsTest : public MainWindowTest {};

TEST_F(InfoWindowsCommandsTest, EachCommandOpensItsWindowOnceAndTheMenuItemsAreEnabled) {
    // The files are written before Open so that the license and changelog windows show known text.
    quorvel::test_support::WriteText((folder_ / "license.txt").string(), "the license\n");
    quorvel::test_support::WriteText((folder_ / "changelog.txt").string(), "the changes\n");
    MainDialog* window = Open();
    for (int id : {res::kCmdAbout, res::kCmdChangelog, res::kCmdLicense, res::kCmdExactVolume})
        EXPECT_TRUE(state_.menu->IsEnabled(id)) << id;

    struct Case {
        int command;
        // A reference to the fixture's QPointer, so each check sees what the command left there,
        // including null once the window has closed.
        QPointer<QWidget>& slot;
        const char* className;
    } cases[] = {
        {res::kCmdAbout, state_.about, "about_superhost"},
        {res::kCmdChangelog, state_.changelog, "changelog_superhost"},
        {res::kCmdLicense, state_.license, "license_superhost"},
        {res::kCmdExactVolume, state_.exactVolume, "exact_volume_superhost"},
    };
    for (Case& c : cases) {
        window->SendCommand(c.command);
        ASSERT_TRUE(c.slot) << c.className;
        QWidget* first = c.slot;
        EXPECT_EQ(static_cast<kit::Dialog*>(first)->className(), c.className);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->isWindow());
        EXPECT_EQ(first->parentWidget(), window);  // owned by the main window
        // A repeated command must focus the open window, not create a second one.
        window->SendCommand(c.command);
        EXPECT_EQ(c.slot, first) << c.className;
    }
    auto* license = static_cast<windows::LicenseWindow*>(state_.license.data());
    // The license text and the changelog load after the window appears, so events are served until
    // loading ends; the changelog's first line comes without its newline.
    ASSERT_TRUE(ServeUntil([&] { return !license->IsFilling(); }));
    EXPECT_EQ(license->textBox()->toPlainText(), "the license\n");
    auto* changelog = static_cast<windows::ChangelogWindow*>(state_.changelog.data());
    ASSERT_TRUE(ServeUntil([&] { return !changelog->viewer()->IsLoading(); }));
    EXPECT_EQ(changelog->viewer()->lineText(0), "the changes");

    auto* volume = static_cast<windows::ExactVolumeDialog*>(state_.exactVolume.data());
    volume->edit()->setText("-20");
    // OK applies the typed value as decibels and closes the box, which nulls its QPointer.
    volume->SendCommand(windows::kIdOk);
    EXPECT_FALSE(state_.exactVolume);
    {
        // The Player is read only under its lock.
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(window->player()->volumeDecibels(), -20.0);
    }

    // Closing the main window closes the others, which keep their places.
    state_.about->move(11, 22);
    Exit();
    EXPECT_FALSE(state_.about);
    EXPECT_FALSE(state_.license);
    EXPECT_FALSE(state_.changelog);
    // Exit stored each window's place: 11 and 22 for the moved about window, and 50 as the y of
    // the license window, which was never moved.
    EXPECT_EQ(Int("about_wnd_x"), 11);
    EXPECT_EQ(Int("about_wnd_y"), 22);
    EXPECT_EQ(Int("license_wnd_y"), 50);
}

}  // namespace
}  // namespace app_test
