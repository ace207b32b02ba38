// A private X server (Xvfb) for tests that drive the real program's windows: it picks a
// free display of its own, so tests never meet each other's windows or a real desktop.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace quorvel::test_support {

class PrivateDisplay {
  public:
    ~PrivateDisplay();

    // Starts the server and waits until it accepts clients; false when Xvfb is not
    // installed or did not come up within `guardMs`.
    bool Start(int guardMs);
    // ":N", once started.
    const QString& name() const { return name_; }
    // What a program needs to open its windows on this display.
    QProcessEnvironment Environment() const;
    // Runs xdotool with `args` on this display; its standard output.
    QString Xdotool(const QStringList& args) const;
    // The shown windows of `process`: its main window, and any open menu or dialog.
    QStringList VisibleWindows(const QProcess* process) const;

  private:
    bool StartServer(int guardMs);
    // True once a client can connect and ask the server something.
    bool Answers() const;
    void Stop();

    QProcess server_;
    QString name_;
};

// Polls `done` every 50 ms until it holds (true) or `guardMs` have passed (false).
bool WaitFor(const std::function<bool()>& done, int guardMs);

}  // namespace quorvel::test_support
