// A private session bus for one test: a dbus-daemon of its own, ended with the object.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace desktop_test {

class SessionBus {
  public:
    // Starts the daemon; address() is empty when that failed (no dbus-daemon installed).
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const QString& address() const { return address_; }

  private:
    QProcess daemon_;
    QString address_;
};

// The result of running a command-line client against the bus.
struct ClientRun {
    int exitCode = -1;  // -1 when it could not run or crashed
    QString out;        // standard output, trimmed
};

// Runs `program` with `args`, DBUS_SESSION_BUS_ADDRESS set to `address`.
ClientRun RunClient(const QString& address, const QString& program, const QStringList& args);

// True when `program` can be found on PATH.
bool Installed(const QString& program);

}  // namespace desktop_test
