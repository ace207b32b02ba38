// The per-user lock that decides which start becomes the running instance: an advisory
// lock (flock) on a file beside the instance channel's socket. The first start takes it
// before anything else and holds it until the process ends, so any number of starts at the
// same moment find exactly one owner; the others know an instance is running, starting up
// or about to end, and forward their commands to it once it listens.
#pragma once

#include <string>

namespace kit {

class InstanceLock {
  public:
    enum class Result {
        Acquired,     // this process is the running instance now
        Busy,         // another process holds the lock
        Unavailable,  // no private place for the lock (see TryAcquire)
    };

    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock() { Release(); }

    // Tries once, without waiting, to take the lock for channel `name` (the file
    // InstanceChannelPath(name) + ".lock", created with mode 0600 and never removed, so
    // every start locks the same file). Unavailable when there is no safe channel folder,
    // or the file cannot be opened, is not a regular file, or belongs to another user.
    Result TryAcquire(const std::string& name);
    // Lets go of the lock (the process's end does the same).
    void Release();
    // The held lock's descriptor, no longer close-on-exec, for the program this process
    // becomes by exec; this object forgets it. -1 when no lock is held.
    int HandOverForExec();
    // Holds the lock handed over by the program this process was: true when `fd` is a
    // descriptor of a lock file of ours that holds the lock (it is close-on-exec again).
    // False leaves `fd` to the caller.
    bool TakeOver(int fd);
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace kit
