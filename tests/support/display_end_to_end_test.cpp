/*
 * Extends EndToEndTest with an X display for driving the program's windows by keystrokes; SetUp
 * skips the test unless Xvfb and xdotool are installed, then starts the display. The helpers send
 * keys through xdotool and poll VisibleWindows and FocusedWindow with WaitFor until the process's
 * windows or the focus reach the wanted state. They return false or an empty string when that
 * state never comes.
 */
#include "display_end_to_end_test.h"

#include <QStandardPaths>

namespace quorvel::test_support {

void DisplayEndToEndTest::SetUp() {
    EndToEndTest::SetUp();
    // A fatal failure in the base SetUp ends here, so no display is started for a test that has
    // already failed.
    if (HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    ASSERT_TRUE(display_.Start(kGuardMs)) << "Xvfb did not start";
}

bool DisplayEndToEndTest::Press(QProcess* process, const QString& keys, int windows) {
    const QStringList before = VisibleWindows(process);
    Xdotool({"key", keys});
    return WaitFor([&] {
        const QStringList now = VisibleWindows(process);
        // A change is required, not only the count: a window set that already has the wanted size
        // only counts once some window has opened or closed.
        return now != before && now.size() == windows;
    });
}

bool DisplayEndToEndTest::MainWindowAlone(QProcess* process) {
    QStringList shown;
    if (!WaitFor([&] { return (shown = VisibleWindows(process)).size() == 1; })) return false;
    // Focus is forced only when another window has it, and --sync waits for it before the check
    // below.
    if (FocusedWindow() != shown.front()) Xdotool({"windowfocus", "--sync", shown.front()});
    return FocusedWindow() == shown.front();
}

QString DisplayEndToEndTest::OpenWindow(QProcess* process, const QString& keys) {
    const QStringList before = VisibleWindows(process);
    Xdotool({"key", keys});
    QString opened;
    WaitFor([&] {
        // If several windows appeared, the last one listed is taken.
        for (const QString& window : VisibleWindows(process))
            if (!before.contains(window)) opened = window;
        return !opened.isEmpty() && FocusedWindow() == opened;
    });
    return FocusedWindow() == opened ? opened : QString();
}

QString DisplayEndToEndTest::WaitForFocusedWindowNamed(const QString& name) {
    QString found;
    WaitFor([&] {
        // Only the first matching window id is kept.
        found = Xdotool({"search", "--onlyvisible", "--name", name}).section('\n', 0, 0);
        return !found.isEmpty() && FocusedWindow() == found;
    });
    return !found.isEmpty() && FocusedWindow() == found ? found : QString();
}

bool DisplayEndToEndTest::AnswerDialog(QProcess* process, const QString& dialog,
                                       const QString& answer) {
    Xdotool({"type", "--delay", "10", answer});
    // A popup that opens is not what a Return did; one that closes, or the dialog, is.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QStringList before = VisibleWindows(process);
        if (!before.contains(dialog)) return true;
        Xdotool({"key", "Return"});
        // Any window from before vanishing counts as the Return being taken, not only the dialog;
        // up to 8 rounds allow for popups closing first.
        const bool taken = WaitFor([&] {
            const QStringList now = VisibleWindows(process);
            for (const QString& window : before)
                if (!now.contains(window)) return true;
            return false;
        });
        if (!taken) return false;
    }
    return !VisibleWindows(process).contains(dialog);
}

}  // namespace quorvel::test_support
