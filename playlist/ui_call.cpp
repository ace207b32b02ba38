/*
 * Runs a function on the thread of `context_` for a caller on any thread. On that thread, Run
 * calls the function directly. Elsewhere, it posts a lambda with a queued connection and blocks on
 * `State::changed` until the job marks itself finished or Close sets `closed`. The lambda holds
 * State through a shared_ptr, so State outlives the UiCall.
 */
#include "playlist/ui_call.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace playlist {

struct UiCall::State {
    std::mutex mutex;
    // Guarded by mutex:
    std::condition_variable changed;
    bool closed = false;
};

namespace {
struct Job {
    const std::function<void()>* work = nullptr;
    // Guarded by State::mutex:
    bool finished = false;
    bool ran = false;
};
}  // namespace

UiCall::UiCall(QObject* context) : context_(context), state_(std::make_shared<State>()) {}

UiCall::~UiCall() {
    Close();
}

bool UiCall::Run(const std::function<void()>& work) {
    std::shared_ptr<State> state = state_;
    if (QThread::currentThread() == context_->thread()) {
        if (closed()) return false;
        work();
        return true;
    }
    auto job = std::make_shared<Job>();
    // This is only a pointer to the caller's function, valid while Run waits, so the lambda checks
    // `closed` before calling it.
    job->work = &work;
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) return false;
    }
    QMetaObject::invokeMethod(
        context_,
        [state, job] {
            {
                std::lock_guard lock(state->mutex);
                // The caller has given up and its `work` may be gone.
                if (state->closed) return;
            }
            (*job->work)();
            std::lock_guard lock(state->mutex);
            job->ran = job->finished = true;
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return job->finished || state->closed; });
    // False when Close released the wait before the job ran.
    return job->ran;
}

void UiCall::Close() {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->changed.notify_all();
}

bool UiCall::closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

}  // namespace playlist
