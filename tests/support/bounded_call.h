// Calling something that might block for good (open a named pipe, read a device) from a
// test without letting it hang the suite: the call runs on a thread of its own and the test
// waits for it a generous while. Nothing here measures time; the limit only turns a hang
// into a failure.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace quorvel::test_support {

inline constexpr std::chrono::seconds kHangGuard{30};

// Runs `call` on its own thread. True when it returned within `limit`. When it did not,
// `unblock` runs (it should make the call return, e.g. by opening the other end of the
// pipe it waits on) and the thread is joined; should it still not return, the process ends
// with a message rather than hanging.
inline bool ReturnsWithin(const std::function<void()>& call,
                          const std::function<void()>& unblock = {},
                          std::chrono::seconds limit = kHangGuard) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread thread([&call, &done] {
        call();
        done.set_value();
    });
    if (finished.wait_for(limit) == std::future_status::ready) {
        thread.join();
        return true;
    }
    if (unblock) unblock();
    if (finished.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "a call blocked for good and could not be released\n");
        std::abort();
    }
    thread.join();
    return false;
}

}  // namespace quorvel::test_support
