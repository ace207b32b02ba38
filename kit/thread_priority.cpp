#include "kit/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>
#include <algorithm>

namespace kit {

namespace {

// "Above normal": high enough to win against the program's own interface and ordinary
// desktop work, and within what RealtimeKit grants by default (-15).
constexpr int kNiceLevel = -10;
constexpr int kBusTimeoutMs = 300;

bool AskRealtimeKit(pid_t thread) {
    // The bus needs the application object; without one (tools, tests) there is no bus.
    if (!QCoreApplication::instance()) return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.RealtimeKit1"),
        QStringLiteral("/org/freedesktop/RealtimeKit1"),
        QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadHighPriority"));
    call << QVariant::fromValue(static_cast<qulonglong>(thread)) << QVariant::fromValue(kNiceLevel);
    return bus.call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

void RaiseCurrentThreadPriority() {
    const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
    // On Linux the nice value belongs to the thread named here, not to the whole process.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNiceLevel) == 0) return;
    AskRealtimeKit(thread);
}

}  // namespace kit

namespace kit {

void LowerCurrentThreadPriority() {
    // Background work a little behind the interface; raising it back is not needed.
    constexpr int kBackgroundNice = 5;
    const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::max(current, kBackgroundNice));
}

}  // namespace kit
