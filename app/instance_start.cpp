/*
 * Decides each start's role. ForwardOrClaimInstance loops between trying the lock and forwarding
 * over the channel. The front passes the lock and a listening socket across its exec with
 * HandChannelOver, and the full program picks them up with TakeChannelOver. The environment
 * variable names the two descriptors between the sides.
 */
#include "app/instance_start.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/instance_sender.h"

bool ForwardToRunningInstance(CommandList& commands) {
    kit::InstanceSender sender;
    if (!sender.Connect(kInstanceChannelName)) return false;
    // The running instance comes to the front when it sees the connection.
    CommandList attempt = commands;
    int answered = 0;
    bool firstRefused = false;
    DeliverCommandList(attempt, [&](uint32_t code, const std::string& payload) {
        bool ok = sender.Send(code, payload.data(), static_cast<uint32_t>(payload.size()));
        if (ok)
            ++answered;
        else
            firstRefused = answered == 0;
        return ok;
    });
    return !firstRefused;
}

StartRole ForwardOrClaimInstance(CommandList& commands, kit::InstanceLock& lock) {
    const auto deadline = std::chrono::steady_clock::now() + kReachInstanceTimeout;
    for (;;) {
        switch (lock.TryAcquire(kInstanceChannelName)) {
            case kit::InstanceLock::Result::Acquired:
                return StartRole::RunningInstance;
            case kit::InstanceLock::Result::Unavailable:
                // Without a private place for the lock, whoever listens is the instance.
                return ForwardToRunningInstance(commands) ? StartRole::Forwarded
                                                          : StartRole::RunningInstance;
            case kit::InstanceLock::Result::Busy:
                break;
        }
        // When the lock is busy, this retries every 20 ms until the 30 s deadline, which is at
        // most about 1500 tries.
        if (ForwardToRunningInstance(commands)) return StartRole::Forwarded;
        if (std::chrono::steady_clock::now() >= deadline) return StartRole::InstanceUnreachable;
        std::this_thread::sleep_for(kReachInstanceRetry);
    }
}

void HandChannelOver(kit::InstanceLock& lock) {
    if (!lock.held()) return;
    const int listening = kit::ListenOnChannel(kit::InstanceChannelPath(kInstanceChannelName));
    // Clearing FD_CLOEXEC lets the socket outlive the exec. When either step fails, nothing is
    // handed over.
    if (listening < 0 || ::fcntl(listening, F_SETFD, 0) != 0) {
        if (listening >= 0) ::close(listening);
        lock.Release();
        return;
    }
    const int held = lock.HandOverForExec();
    // For example "5 6": the lock's descriptor, then the socket's.
    const std::string value = std::to_string(held) + " " + std::to_string(listening);
    ::setenv(kFrontChannelVariable, value.c_str(), 1);
}

void RemoveHandedChannel() {
    if (!std::getenv(kFrontChannelVariable)) return;
    const std::string path = kit::InstanceChannelPath(kInstanceChannelName);
    if (!path.empty()) ::unlink(path.c_str());
    ::unsetenv(kFrontChannelVariable);
}

namespace {

bool IsListeningSocket(int fd) {
    struct stat st {};
    int listening = 0;
    socklen_t size = sizeof(listening);
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) &&
           ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening;
}

}  // namespace

bool TakeChannelOver(kit::InstanceLock& lock, int& listening) {
    const char* value = std::getenv(kFrontChannelVariable);
    int held = -1, socket = -1;
    const bool named = value && std::sscanf(value, "%d %d", &held, &socket) == 2;
    ::unsetenv(kFrontChannelVariable);
    if (!named || held < 0 || socket < 0 || held == socket) return false;
    // Descriptors that are not what the front hands over are left alone: they may be
    // anything.
    if (!IsListeningSocket(socket)) return false;
    // FD_CLOEXEC is set again so that programs started later do not inherit the channel.
    if (::fcntl(socket, F_SETFD, FD_CLOEXEC) != 0 || !lock.TakeOver(held)) {
        ::close(socket);
        return false;
    }
    listening = socket;
    return true;
}
