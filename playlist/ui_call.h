// Runs work on the UI thread on behalf of another thread and waits for it, or fails fast
// once the UI is shutting down. A worker that waits here never blocks shutdown: Close()
// releases every waiter, and work that was queued but not yet started is dropped.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace playlist {

class UiCall {
  public:
    // `context` lives on the UI thread; work still queued when it is destroyed is dropped.
    explicit UiCall(QObject* context);
    ~UiCall();
    UiCall(const UiCall&) = delete;
    UiCall& operator=(const UiCall&) = delete;

    // Runs `work` on the UI thread: at once when called there, else queued and waited for.
    // False when the UI is shutting down and `work` did not run. A caller on another thread
    // must hold no lock that UI-thread code may take.
    bool Run(const std::function<void()>& work);

    // From now on Run() fails at once, and callers still waiting return false. UI thread
    // (so that it never lands while queued work is running).
    void Close();
    bool closed() const;

  private:
    struct State;
    QObject* context_;
    // Shared with waiting callers and queued work, so that neither outlives it.
    std::shared_ptr<State> state_;
};

}  // namespace playlist
