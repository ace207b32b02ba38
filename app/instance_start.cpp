#include "app/instance_start.h"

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
        if (ForwardToRunningInstance(commands)) return StartRole::Forwarded;
        if (std::chrono::steady_clock::now() >= deadline) return StartRole::InstanceUnreachable;
        std::this_thread::sleep_for(kReachInstanceRetry);
    }
}
