/*
 * Sets up and tears down the fixture's private world. SetUp makes a fresh root under /tmp with a
 * runtime folder only its owner may enter, plus a home folder. Start launches the program with its
 * environment pointed at those folders and keeps each QProcess it starts. TearDown kills whatever
 * still runs and then deletes the root. SetUp must run before any other call, because every path
 * here comes from root_.
 */
#include "end_to_end_test.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace quorvel::test_support {
namespace {

// Connects and closes at once, and is true only when a listener accepted. If socket() fails,
// connect fails as well and the answer is false. A path longer than sun_path is cut off by the
// copy, so it would name a different socket.
bool Accepts(const fs::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof(addr.sun_path) - 1);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return connected;
}

// Creates the application once, and later tests reuse it. argc and argv are static because
// QCoreApplication keeps references to them for its whole life.
void EnsureCoreApp() {
    static int argc = 1;
    static char name[] = "quorvel_e2e_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

}  // namespace

void EndToEndTest::SetUp() {
    EnsureCoreApp();
    // Directly under /tmp, whatever TMPDIR says: the socket's path must stay short.
    char tmpl[] = "/tmp/qe2e_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    runtime_ = root_ / "run";
    fs::create_directories(runtime_);
    // Replaces the folder's mode with owner-only access, which is what a runtime folder is
    // expected to have.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root_ / "home");
}

void EndToEndTest::TearDown() {
    // Kills rather than asks to quit, so a test never waits on the program shutting down. The wait
    // lets the killed process be reaped before its QProcess is destroyed.
    for (auto& p : processes_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kGuardMs);
        }
    }
    processes_.clear();
    // root_ is empty when mkdtemp failed in SetUp, so nothing is removed in that case.
    if (!root_.empty()) fs::remove_all(root_);
}

QProcess* EndToEndTest::Start(const fs::path& programFolder, const QStringList& args,
                              const QProcessEnvironment& extra) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    env.insert("HOME", QString::fromStdString((root_ / "home").string()));
    // With the variable gone, the XDG default under HOME applies, and HOME here is the private
    // home.
    env.remove("XDG_CONFIG_HOME");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Applied last so that `extra` overrides the defaults above, for example QT_QPA_PLATFORM.
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The private world is also the program's current folder (where file dialogs open).
    process->setWorkingDirectory(QString::fromStdString(root_.string()));
    process->start(QString::fromStdString((programFolder / "quorvel").string()), args);
    // A failed start is only recorded as a failure; the process is still kept and returned.
    EXPECT_TRUE(process->waitForStarted(kGuardMs));
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

void EndToEndTest::InstallPortableProgram(const std::string& settings) {
    program_ = root_ / "prog";
    // Copies the built folder under the root, so the portable settings written into it stay inside
    // the private world and go away at TearDown.
    fs::copy(QUORVEL_BIN_DIR_DEFAULT, program_, fs::copy_options::recursive);
    portable_ = program_ / "portable";
    fs::create_directories(portable_);
    std::ofstream(portable_ / "quorvel.ini", std::ios::binary) << settings;
}

int EndToEndTest::Finish(QProcess* process) {
    if (!process->waitForFinished(kGuardMs)) return -1;
    // A crash counts as -1 even when exitCode holds some value.
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

bool EndToEndTest::WaitUntilListening(QProcess* instance) {
    // Polls every 20 ms, which with kGuardMs at 60000 makes at most 3000 rounds.
    for (int waited = 0; waited < kGuardMs; waited += 20) {
        // Waiting on the process is what lets QProcess notice that it ended.
        if (instance->state() == QProcess::NotRunning || instance->waitForFinished(1)) return false;
        // A socket file left by a killed instance exists but refuses connections.
        if (Accepts(SocketPath())) return true;
        QThread::msleep(20);
    }
    return false;
}

}  // namespace quorvel::test_support
