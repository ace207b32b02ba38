/*
 * Owns one Xvfb process and talks to it by running xdotool. Start launches the server, reads the
 * display number it prints, and then polls Answers until an xdotool query gets a reply, trying up
 * to three times. Stop ends the server, and the destructor runs it too. Xdotool, Environment and
 * VisibleWindows all depend on name_, which only a successful start sets.
 */
#include "private_display.h"

#include <QStandardPaths>
#include <QThread>

namespace quorvel::test_support {

PrivateDisplay::~PrivateDisplay() {
    Stop();
}

bool PrivateDisplay::Start(int guardMs) {
    // A server that came up but does not take a client (seen once under load) is replaced.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartServer(guardMs) && WaitFor([this] { return Answers(); }, guardMs)) return true;
        Stop();
    }
    return false;
}

bool PrivateDisplay::StartServer(int guardMs) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return false;
    // Its log is not read: a full pipe would stop the server.
    server_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd picks a free display and prints its number once the server is ready.
    server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(guardMs)) return false;
    QString number;
    // Reads standard output in 20 ms waits until a whole line has arrived, since the number may
    // come in pieces. For example, "7\n" gives name_ ":7".
    for (int waited = 0; waited < guardMs && !number.contains('\n'); waited += 20) {
        server_.waitForReadyRead(20);
        number += QString::fromUtf8(server_.readAllStandardOutput());
    }
    if (!number.contains('\n')) return false;
    name_ = ":" + number.trimmed();
    return true;
}

bool PrivateDisplay::Answers() const {
    // getdisplaygeometry prints the screen size only when the connection worked, so empty output
    // means the server gave no answer.
    return server_.state() == QProcess::Running &&
           !Xdotool({"getdisplaygeometry"}).trimmed().isEmpty();
}

void PrivateDisplay::Stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    // Asks the server to end first and kills it after 10 s. The second wait reaps the killed
    // process.
    if (!server_.waitForFinished(10000)) server_.kill();
    server_.waitForFinished(10000);
}

QProcessEnvironment PrivateDisplay::Environment() const {
    QProcessEnvironment env;
    env.insert("DISPLAY", name_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

QString PrivateDisplay::Xdotool(const QStringList& args) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    tool.setProcessEnvironment(env);
    tool.start(QStandardPaths::findExecutable("xdotool"), args);
    // Success is not checked here: a missing xdotool or a failed run gives empty output, which
    // callers read as nothing found.
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList PrivateDisplay::VisibleWindows(const QProcess* process) const {
    // Each line of output is one window id. Blank lines are dropped, so a process with no windows
    // gives an empty list.
    return Xdotool({"search", "--onlyvisible", "--pid", QString::number(process->processId())})
        .split('\n', Qt::SkipEmptyParts);
}

bool WaitFor(const std::function<bool()>& done, int guardMs) {
    // Checks before sleeping, so a condition that already holds returns at once.
    for (int waited = 0; waited < guardMs; waited += 50) {
        if (done()) return true;
        QThread::msleep(50);
    }
    return false;
}

}  // namespace quorvel::test_support
