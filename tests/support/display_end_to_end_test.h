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

    PrivateDisplay display_;
};

}  // namespace quorvel::test_support
