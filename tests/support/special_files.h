// Files that are not regular files, made by a test in its own folder: a named pipe nobody
// writes to, a folder, a listening socket, and links to them; plus the system's own
// devices and kernel files. A reader of media files must treat each as "cannot open" at
// once, never wait on it.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorvel::test_support {

struct SpecialFile {
    std::string name;  // for messages
    std::string path;
};

// Makes the special files in `folder` (which must exist) and lists them with the system's
// ones. The socket stays bound until `socketFd` is closed by the caller (-1 when none).
inline std::vector<SpecialFile> MakeSpecialFiles(const std::string& folder, int& socketFd) {
    std::vector<SpecialFile> files;
    const std::string fifo = folder + "/pipe.flac";
    if (::mkfifo(fifo.c_str(), 0600) == 0) {
        files.push_back({"named pipe", fifo});
        const std::string link = folder + "/link-to-pipe.mp3";
        if (::symlink(fifo.c_str(), link.c_str()) == 0) files.push_back({"link to a pipe", link});
    }
    const std::string sub = folder + "/album.flac";
    if (::mkdir(sub.c_str(), 0700) == 0) files.push_back({"folder", sub});
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const std::string sock = folder + "/socket.mp3";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketFd >= 0 && sock.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, sock.c_str(), sock.size() + 1);
        if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(socketFd, 1) == 0) {
            files.push_back({"socket", sock});
        }
    }
    const std::string empty = folder + "/empty.flac";
    if (int fd = ::open(empty.c_str(), O_WRONLY | O_CREAT, 0600); fd >= 0) {
        ::close(fd);
        files.push_back({"empty file", empty});
    }
    for (const char* system : {"/dev/zero", "/dev/urandom", "/dev/null", "/proc/self/status",
                               "/proc/self/maps", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        if (::access(system, R_OK) == 0) files.push_back({system, system});
    }
    return files;
}

// Releases a reader blocked in opening the named pipe at `path`: a writer opens it and goes
// away at once, so the reader sees the end of the data. Harmless for anything else.
inline void ReleasePipeReader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

}  // namespace quorvel::test_support
