// The exact-volume dialog: what a typed text sets, and the box's keys.
#include "windows/exact_volume.h"

#include <QLineEdit>
#include <cmath>
#include <optional>

#include "playback/player.h"
#include "playback/player_lock.h"
#include "resources/resource_ids.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using windows::ParseExactVolume;

// Each case pairs a typed text with what ParseExactVolume must return, where nullopt means the
// text is refused. Spaces before or after the number are dropped, but a tab is not treated the
// same way. The accepted range runs from -150 to 0 inclusive, so "0.1" and "3" fail on range
// alone.
TEST(ExactVolumeParse, AcceptsPlainDecimalsWithinTheRangeAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {" -6.5 ", -6.5},
        {"-6.5", -6.5},
        {"0", 0.0},
        {"-0", 0.0},
        {"0.", 0.0},
        {"-150", -150.0},
        {"-150.0", -150.0},
        {"-0150", -150.0},
        {"-.5", -0.5},
        {"-12.", -12.0},
        {"   -3", -3.0},
        {"-1.25   ", -1.25},
        // Out of range.
        {"-150.5", std::nullopt},
        {"-150.0000000001", std::nullopt},
        {"3", std::nullopt},
        {"0.1", std::nullopt},
        // No number, or more than a plain decimal.
        {"", std::nullopt},
        {"     ", std::nullopt},
        {"-", std::nullopt},
        {"-.", std::nullopt},
        {".5", std::nullopt},
        {"1e2", std::nullopt},
        {"-1e1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--5", std::nullopt},
        {"-5-", std::nullopt},
        {"+5", std::nullopt},
        {"-6,5", std::nullopt},
        {"- 6", std::nullopt},
        {"\t-6", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x0", std::nullopt},
        {"-6 dB", std::nullopt},
    };
    for (const Case& c : cases) {
        // The text is streamed in quotes so a failing case shows its leading and trailing spaces.
        EXPECT_EQ(ParseExactVolume(c.text), c.expected) << '"' << c.text << '"';
    }
    // -0 comes back as 0 dB, not as a negative zero.
    EXPECT_FALSE(std::signbit(*ParseExactVolume("-0.0")));
}

// Near the floor, the check allows one rounding step, so a value a hair under -150 is clamped to
// it and not refused.
TEST(ExactVolumeParse, ValuesARoundingStepBelowTheFloorCountAsTheFloor) {
    // The nearest doubles below -150 are within a relative epsilon of it.
    const double below = std::nextafter(-150.0, -200.0);
    // 64 bytes is ample: sign, three integer digits, point and 17 decimals come to 22 characters.
    char text[64];
    // With 17 decimals the printed text still differs from "-150", so parsing it yields the double
    // just below -150 and not -150 itself.
    std::snprintf(text, sizeof(text), "%.17f", below);
    // The expected result is exactly the floor, so the accepted value is also clamped to -150.
    EXPECT_EQ(ParseExactVolume(text), -150.0) << text;
    // A long run of digits is read, not refused for its length.
    EXPECT_EQ(ParseExactVolume("-" + std::string(300, '0') + "1"), -1.0);
}

// Drives the dialog against a real Player; owner_ and the Type, Press and WaitClosed helpers come
// from WindowsTest.
class ExactVolumeDialogTest : public WindowsTest {
  protected:
    // The static Open keeps the dialog it shows in slot_. The cast gives null if the slot holds
    // nothing or holds some other widget.
    windows::ExactVolumeDialog* Open() {
        windows::ExactVolumeDialog::Open(slot_, owner_.get(), player_);
        return qobject_cast<windows::ExactVolumeDialog*>(slot_.data());
    }
    // Reads the level under the global player lock, which the muted test below also holds while it
    // changes the player.
    double Volume() {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        return player_.volumeDecibels();
    }

    // Starts at 0 dB, which is why the tests that refuse input expect Volume() to stay 0.0.
    playback::Player player_;
    // As a QPointer, this slot becomes null when the dialog is deleted, so the tests can tell
    // whether a window is still open.
    QPointer<QWidget> slot_;
};

TEST_F(ExactVolumeDialogTest, EnterSetsAValidVolumeAndCloses) {
    windows::ExactVolumeDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Volume dB (-150.0-0.0)");
    EXPECT_EQ(dialog->className(), "exact_volume_superhost");
    // The tests watch the window through its own pointer, so closing can be seen whatever Open
    // does with slot_.
    QPointer<QWidget> window(dialog);
    Type(dialog->edit(), " -6.5 ");
    // The box keeps the spaces as typed. Only the parse drops them.
    EXPECT_EQ(dialog->edit()->text(), " -6.5 ");
    Press(dialog->edit(), Qt::Key_Return);
    // Exact equality is fine here because -6.5 is a binary fraction and parses without rounding.
    EXPECT_EQ(Volume(), -6.5);
    EXPECT_TRUE(WaitClosed(slot_, window));
}

TEST_F(ExactVolumeDialogTest, InvalidTextStaysForCorrectionThenEscapeClosesWithoutChange) {
    windows::ExactVolumeDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    QPointer<QWidget> window(dialog);
    // Covers no number at all, too high, too low and a bare sign. Key_Enter (the keypad key) is
    // used here, while the test above uses Key_Return.
    for (const char* text : {"abc", "3", "-150.5", "-"}) {
        dialog->edit()->setText(text);
        Press(dialog->edit(), Qt::Key_Enter);
        // The slot still points at this dialog, so a refused value does not close it.
        EXPECT_EQ(slot_, dialog) << text;
        // The refused text stays in the box, so it can be edited.
        EXPECT_EQ(dialog->edit()->text(), text);
        EXPECT_EQ(Volume(), 0.0) << text;
    }
    // A second opening focuses the same box.
    windows::ExactVolumeDialog::Open(slot_, owner_.get(), player_);
    // The slot is unchanged after the second Open, so no second dialog was made.
    EXPECT_EQ(slot_, dialog);
    Press(dialog->edit(), Qt::Key_Escape);
    EXPECT_TRUE(WaitClosed(slot_, window));
    // Escape discards whatever the box holds, so the level stays at its starting 0 dB.
    EXPECT_EQ(Volume(), 0.0);
    // Closed, the command makes a new one.
    EXPECT_NE(Open(), nullptr);
}

// While muted, an accepted value closes the dialog, but the level it set is not the one restored
// on unmute.
TEST_F(ExactVolumeDialogTest, WhileMutedAnAcceptedValueClosesButTheVolumeStaysMuted) {
    {
        // Setting the level and muting happen under one lock, so no other thread sees the level
        // set but not yet muted.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player_.SetVolumeDecibels(-10.0);
        player_.ToggleMuted();
    }
    // Captures what the player reports while muted, whatever value that is, so the check after
    // Enter does not depend on it.
    const double muted = Volume();
    windows::ExactVolumeDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    QPointer<QWidget> window(dialog);
    dialog->edit()->setText("-3");
    Press(dialog->edit(), Qt::Key_Return);
    EXPECT_TRUE(WaitClosed(slot_, window));
    // The reported level is still the muted one after "-3" was accepted.
    EXPECT_EQ(Volume(), muted);
    playback::PlayerLockGuard lock(playback::PlayerLock());
    player_.ToggleMuted();
    // Unmuting brings back the -10 set before muting, not the -3 typed in the dialog.
    EXPECT_EQ(player_.volumeDecibels(), -10.0);
}

}  // namespace
}  // namespace windows_test
