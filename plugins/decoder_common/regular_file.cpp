#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace media_file {

namespace {

// File systems whose "regular" files are made up by the kernel as they are read: their
// size says nothing, some never end, and reading some has side effects.
bool IsPseudoFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x6e736673:  // nsfs
        case 0xcafe4a11:  // bpf
        case 0x62646576:  // bdev
            return true;
        default:
            return false;
    }
}

}  // namespace

RegularFile RegularFile::Open(const char* path) {
    RegularFile file;
    if (!path || !*path) return file;
    // Look before opening: opening some devices has effects of its own (a tape rewinds).
    struct stat before {};
    if (::stat(path, &before) != 0 || !S_ISREG(before.st_mode)) return file;
    // O_NONBLOCK: should the path have become a pipe since, the open must not wait for a
    // writer. It is cleared once the descriptor is known to be a regular file.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return file;
    file.fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        IsPseudoFileSystem(fd)) {
        file.close();
        return file;
    }
    // Of the flags F_SETFL can change, O_NONBLOCK is the only one set above: clearing them
    // all clears it without asking for them first (every file added costs these calls).
    if (::fcntl(fd, F_SETFL, 0) != 0) {
        file.close();
        return file;
    }
    file.size_ = static_cast<uint64_t>(st.st_size);
    return file;
}

RegularFile::~RegularFile() {
    close();
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void RegularFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

std::size_t RegularFile::readInto(uint64_t offset, void* buffer, std::size_t count) const {
    if (fd_ < 0 || !buffer || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::vector<uint8_t> RegularFile::read(uint64_t offset, std::size_t count) const {
    std::vector<uint8_t> bytes;
    if (fd_ < 0 || offset >= size_) return bytes;
    // Never more than the file holds, whatever a caller asks for.
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    bytes.resize(count);
    bytes.resize(readInto(offset, bytes.data(), count));
    return bytes;
}

std::FILE* RegularFile::releaseAsStream() {
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return nullptr;
    std::FILE* stream = ::fdopen(fd_, "rb");
    if (!stream) return nullptr;
    fd_ = -1;
    size_ = 0;
    return stream;
}

}  // namespace media_file
