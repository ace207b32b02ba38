// A private X server (Xvfb) for tests that drive the real program's windows: it picks a
// free display of its own, so tests never meet each other's windows or a real desktop.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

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

  private:
    QProcess server_;
    QString name_;
};

}  // namespace quorvel::test_support
