// The windows opened for typing give the keyboard to the control the user types into, on
// the first opening and when an open one is brought forward: keys go to whatever widget
// the application has focused, as the keyboard sends them.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "playback/player.h"
#include "playback/player_lock.h"
#include "windows/changelog_window.h"
#include "windows/exact_volume.h"
#include "windows/license_window.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

class TypingFocusTest : public WindowsTest {
  protected:
    // The widget that has the keyboard once the window in the slot is the active one.
    QWidget* Focused() {
        EXPECT_TRUE(ServeUntil([&] { return slot_ && slot_->isActiveWindow(); }));
        return QApplication::focusWidget();
    }
    void Send(int key, const QString& text = QString()) {
        QWidget* focused = Focused();
        ASSERT_NE(focused, nullptr);
        Press(focused, key, Qt::NoModifier, text);
    }
    std::string ManyLines() {
        std::string text;
        for (int i = 1; i <= 400; ++i) text += "Line " + std::to_string(i) + "\n";
        return text;
    }

    QPointer<QWidget> slot_;
};

TEST_F(TypingFocusTest, TheExactVolumeBoxTakesTypedTextAtOnceAndAgainWhenReopened) {
    playback::Player player;
    windows::ExactVolumeDialog::Open(slot_, owner_.get(), player);
    auto* dialog = qobject_cast<windows::ExactVolumeDialog*>(slot_.data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Focused(), static_cast<QWidget*>(dialog->edit()));
    // Asked for again while open, the box keeps the keyboard on its text.
    windows::ExactVolumeDialog::Open(slot_, owner_.get(), player);
    ASSERT_EQ(slot_, dialog);
    EXPECT_EQ(Focused(), static_cast<QWidget*>(dialog->edit()));
    for (QChar c : QString("-20")) Send(c.unicode(), QString(c));
    Send(Qt::Key_Return);
    EXPECT_TRUE(ServeUntil([&] { return slot_.isNull(); }));
    playback::PlayerLockGuard lock(playback::PlayerLock());
    EXPECT_EQ(player.volumeDecibels(), -20.0);
}

TEST_F(TypingFocusTest, TheChangelogAndLicenseTextsScrollWithPageDownAtOnce) {
    WriteFile("changelog.txt", ManyLines());
    windows::ChangelogWindow::Open(slot_, owner_.get(), settings_.get(), programFolder_);
    auto* changelog = qobject_cast<windows::ChangelogWindow*>(slot_.data());
    ASSERT_NE(changelog, nullptr);
    windows::ChangelogViewer* viewer = changelog->viewer();
    ASSERT_TRUE(ServeUntil([&] { return !viewer->IsLoading(); }));
    EXPECT_EQ(Focused(), static_cast<QWidget*>(viewer));
    Send(Qt::Key_PageDown);
    EXPECT_GT(viewer->topLine(), 0);
    Send(Qt::Key_Escape);
    ASSERT_TRUE(ServeUntil([&] { return slot_.isNull(); }));

    WriteFile("license.txt", ManyLines());
    windows::LicenseWindow::Open(slot_, owner_.get(), settings_.get(), programFolder_);
    auto* license = qobject_cast<windows::LicenseWindow*>(slot_.data());
    ASSERT_NE(license, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return !license->IsFilling(); }));
    QPlainTextEdit* text = license->textBox();
    EXPECT_EQ(Focused(), static_cast<QWidget*>(text));
    Send(Qt::Key_PageDown);
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace windows_test
