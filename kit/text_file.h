// Reading the text files that ship beside the program (license, changelog) whole, on the
// calling thread or on a background thread the caller polls.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kit {

// Texts longer than this are cut here: a damaged or huge file costs bounded memory.
inline constexpr size_t kTextFileLimit = 64u << 20;

// Reads the file at `path` (UTF-8) into `text`, at most kTextFileLimit bytes. Only a
// readable regular file is opened, so a pipe or a device never makes the reader wait. False
// (and an empty text) when the file cannot be read. Safe from any thread.
bool ReadTextFile(const std::string& path, std::string& text);

// One piece of work on a thread of its own, whose result the owner polls with Take() (from
// a timer) on its own thread. Dropping the object early is fine: the thread finishes its
// work and frees the result. Nothing waits for the thread, so a window that closes while a
// slow disk answers closes at once.
template <class Result>
class BackgroundWork {
  public:
    explicit BackgroundWork(std::function<Result()> work) : shared_(std::make_shared<Shared>()) {
        std::thread([shared = shared_, work = std::move(work)] {
            Result result = work();
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(result);
            shared->done = true;
        }).detach();
    }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // True once the work is over; then `result` receives its result. Later calls return
    // false.
    bool Take(Result& result) {
        if (taken_) return false;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!shared_->done) return false;
        result = std::move(shared_->result);
        taken_ = true;
        return true;
    }

  private:
    struct Shared {
        std::mutex mutex;
        bool done = false;  // guarded by mutex
        Result result{};    // guarded by mutex
    };
    std::shared_ptr<Shared> shared_;
    bool taken_ = false;
};

}  // namespace kit
