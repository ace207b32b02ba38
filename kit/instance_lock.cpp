#include "kit/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/instance_sender.h"

namespace kit {

InstanceLock::Result InstanceLock::TryAcquire(const std::string& name) {
    if (held()) return Result::Acquired;
    std::string channel = InstanceChannelPath(name);
    if (channel.empty()) return Result::Unavailable;
    std::string path = channel + ".lock";
    // Close-on-exec: programs started from the player (the desktop's file opener) must not
    // keep the lock alive after it ends.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Result::Unavailable;
    // A file planted by someone else could be held by them forever.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Result::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Acquired;
}

int InstanceLock::HandOverForExec() {
    if (fd_ < 0 || ::fcntl(fd_, F_SETFD, 0) != 0) return -1;
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool InstanceLock::TakeOver(int fd) {
    if (held() || fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Locking again keeps the lock this descriptor holds; another holder's refuses it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
    fd_ = fd;
    return true;
}

void InstanceLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kit
