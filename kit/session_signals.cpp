#include "kit/session_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace kit {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe outlives the object on purpose: the handlers stay installed until the process
// ends. Written only by the signal handler, read only on the user-interface thread.
int g_pipe[2] = {-1, -1};

extern "C" void OnSessionEndSignal(int signal) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a pending request, so a failed write loses nothing.
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

bool OpenPipe() {
    if (g_pipe[0] >= 0) return true;
    return ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

bool InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls elsewhere in the program simply continue.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        if (::sigaction(signal, &action, nullptr) != 0) return false;
    return true;
}

}  // namespace

SessionEndSignals::SessionEndSignals(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    if (!OpenPipe()) return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEndSignals::OnReadable);
    if (!InstallHandlers()) {
        delete notifier_;
        notifier_ = nullptr;
    }
}

SessionEndSignals::~SessionEndSignals() = default;

void SessionEndSignals::OnReadable() {
    unsigned char received[64];
    ssize_t n;
    while ((n = ::read(g_pipe[0], received, sizeof(received))) > 0 || (n < 0 && errno == EINTR))
        for (ssize_t i = 0; i < n; ++i)
            if (handler_) handler_(received[i]);
}

}  // namespace kit
