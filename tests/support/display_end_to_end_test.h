// An end-to-end test that drives the real program's windows: a private X server for the
// program to show them on, and xdotool to press keys and find windows there. Skipped where
// Xvfb or xdotool is not installed.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

#include "end_to_end_test.h"
#include "private_display.h"

namespace quorvel::test_support {

class DisplayEndToEndTest : public EndToEndTest {
  protected:
    // After it, a subclass goes on only when neither HasFatalFailure() nor IsSkipped().
    void SetUp() override;

    // What the program needs to open its windows on the private display.
    QProcessEnvironment DisplayEnvironment() const { return display_.Environment(); }
    // Runs xdotool with `args`; its standard output.
    QString Xdotool(const QStringList& args) { return display_.Xdotool(args); }
    QStringList VisibleWindows(QProcess* process) { return display_.VisibleWindows(process); }
    bool WaitFor(const std::function<bool()>& done) {
        return quorvel::test_support::WaitFor(done, kGuardMs);
    }
    // Presses `keys` and waits until the shown windows of `process` have changed and number
    // `windows` (a menu opened or closed, or one replaced by another).
    bool Press(QProcess* process, const QString& keys, int windows);

    // Waits until the main window is the only one of `process` shown, and gives it the
    // keyboard as a click would (once a dialog has closed, the keyboard goes to the desktop),
    // so that a key action goes to it. False when another window stays.
    bool MainWindowAlone(QProcess* process);
    // The window that has the keyboard.
    QString FocusedWindow() { return Xdotool({"getwindowfocus"}).trimmed(); }
    // Presses `keys` and waits until a new window of `process` is shown and has the keyboard,
    // so that what is typed next goes to it; its id, or empty when none came.
    QString OpenWindow(QProcess* process, const QString& keys);
    // The shown window named `name` once there is one and it has the keyboard; else empty.
    QString WaitForFocusedWindowNamed(const QString& name);
    // Types `answer` into `dialog`, a file dialog that has the keyboard, and confirms it with
    // Return until it has closed. The name's completion popup, which may come at any time
    // on a slow run, takes a Return of its own; a Return is sent only once the one before
    // has closed something, so none is left over for the window behind. False when the
    // dialog stayed open.
    bool AnswerDialog(QProcess* process, const QString& dialog, const QString& answer);

    PrivateDisplay display_;
};

}  // namespace quorvel::test_support
