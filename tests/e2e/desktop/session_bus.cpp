/*
 * Runs a session dbus-daemon of its own for one test and hands out the address it prints, so
 * players and command-line clients can be pointed at that bus through DBUS_SESSION_BUS_ADDRESS.
 * The constructor leaves the address empty when the daemon is not on PATH or does not start. The
 * destructor stops whatever is still running. RunClient runs one client to completion against a
 * given address.
 */
#include "session_bus.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

namespace desktop_test {

namespace {

constexpr int kGuardMs = 30000;  // only against hangs

}  // namespace

SessionBus::SessionBus() {
    if (!Installed("dbus-daemon")) return;
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    // If the daemon dies before printing a whole line, the loop ends and readLine returns what was
    // buffered, which may be empty.
    if (!daemon_.waitForStarted(kGuardMs)) return;
    // The address is the first line the daemon prints, once it listens.
    while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(kGuardMs);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

SessionBus::~SessionBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    // A polite terminate comes first; kill is the fallback when the daemon outlives the guard.
    daemon_.terminate();
    if (!daemon_.waitForFinished(kGuardMs)) {
        daemon_.kill();
        daemon_.waitForFinished(kGuardMs);
    }
}

ClientRun RunClient(const QString& address, const QString& program, const QStringList& args) {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::SeparateChannels);
    client.start(program, args);
    ClientRun run;
    // A client that fails to start or runs past the guard is killed, and the result keeps exitCode
    // -1 and an empty out.
    if (!client.waitForStarted(kGuardMs) || !client.waitForFinished(kGuardMs)) {
        client.kill();
        client.waitForFinished(kGuardMs);
        return run;
    }
    run.out = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    // A crash leaves exitCode at -1, so a caller comparing it with 0 sees a failure.
    if (client.exitStatus() == QProcess::NormalExit) run.exitCode = client.exitCode();
    return run;
}

bool Installed(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

}  // namespace desktop_test
