/*
 * Finds the per-user socket path, creates or replaces the listening socket, and implements the
 * blocking sending side of the channel. InstanceChannelPath prefers $XDG_RUNTIME_DIR and otherwise
 * uses a checked folder under /tmp. ConnectToChannel and ListenOnChannel refuse any path that does
 * not fit in sockaddr_un. Send writes the header and then the payload, and blocks for one byte.
 * Any failure closes the descriptor, so later Sends return false until Connect succeeds again.
 */
#include "kit/instance_sender.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kit {

namespace {

bool FitsSocketAddress(const std::string& path) {
    // The comparison is strict because sun_path must also hold the terminating NUL, which the
    // memcpy calls copy as size + 1 bytes.
    return !path.empty() && path.size() < sizeof(sockaddr_un{}.sun_path);
}

std::string PrivateFallbackFolder() {
    std::string folder = "/tmp/quorvel-" + std::to_string(::geteuid());
    // EEXIST is accepted here. lstat below does not follow links, so a symlink planted at this
    // name fails S_ISDIR.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Someone else may have created it first to intercept the channel: use it only when it
    // is a real folder of ours that nobody else can enter.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a receiver that went away return EPIPE instead of raising SIGPIPE,
        // which would end the sending process.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure, so the loop cannot spin without progress.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string InstanceChannelPath(const std::string& name) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        folder = runtime;
    else
        folder = PrivateFallbackFolder();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    std::string path = folder + name;
    return FitsSocketAddress(path) ? path : std::string();
}

int ConnectToChannel(const std::string& path) {
    if (!FitsSocketAddress(path)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close may change errno, and callers such as ListenOnChannel read errno to tell a stale
        // socket from other errors.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int ListenOnChannel(const std::string& path) {
    if (!FitsSocketAddress(path)) return -1;
    struct stat st {};
    // A live listener found here makes this return -1. ECONNREFUSED or ENOENT marks the socket as
    // stale, so it is unlinked and bound anew. Any other error leaves it untouched.
    if (::lstat(path.c_str(), &st) == 0) {
        // Never remove something that is not a socket.
        if (!S_ISSOCK(st.st_mode)) return -1;
        int fd = ConnectToChannel(path);
        if (fd >= 0) {
            ::close(fd);
            return -1;
        }
        if (errno != ECONNREFUSED && errno != ENOENT) return -1;
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // bind fails if another process bound the path between the unlink and this call.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    // As many starts as a burst of them may bring before the receiver accepts any.
    if (::listen(fd, 50) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ChannelPeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

void PutChannelU32(char* out, uint32_t v) {
    // 0x01020304 is written as the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetChannelU32(const char* in) {
    uint32_t v = 0;
    // The unsigned char cast stops bytes of 0x80 and above from sign-extending into the upper
    // bits.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

bool InstanceSender::Connect(const std::string& name) {
    Close();
    int fd = ConnectToChannel(InstanceChannelPath(name));
    if (fd < 0) return false;
    // The sender checks its peer as well, so it never sends a command to a listener run by another
    // user.
    if (!ChannelPeerIsSameUser(fd)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool InstanceSender::Send(uint32_t code, const void* payload, uint32_t size) {
    if (fd_ < 0) return false;
    char header[kChannelHeaderSize];
    PutChannelU32(header, code);
    PutChannelU32(header + 4, size);
    // The payload is skipped when size is 0, so a null payload is allowed for empty messages.
    if (!SendAll(fd_, header, sizeof(header)) ||
        (size > 0 && !SendAll(fd_, static_cast<const char*>(payload), size))) {
        Close();
        return false;
    }
    char ack = 0;
    ssize_t n;
    do {
        n = ::recv(fd_, &ack, 1, 0);
    } while (n < 0 && errno == EINTR);
    // n == 0 means the receiver closed the connection without an acknowledgement, for example
    // after rejecting the frame. Any byte other than kChannelAck also fails.
    if (n != 1 || ack != kChannelAck) {
        Close();
        return false;
    }
    return true;
}

void InstanceSender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kit
