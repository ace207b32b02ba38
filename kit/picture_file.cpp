/*
 * Reads a picture file whole into memory within a size limit, then decodes it as JPEG when it
 * starts with the JPEG marker and hands anything else to the PNG loader. LoadPictureFile chains
 * the two with kMaxJpegFileBytes as the limit, and a descriptor wrapper closes the file on every
 * return.
 */
#include "kit/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/png_loader.h"

namespace kit {

namespace {

// Closes the descriptor on every way out.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool ReadPictureFile(const std::string& path, uint64_t maxBytes,
                     std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (path.empty()) return false;
    // O_NONBLOCK: should the path name a pipe, the open must not wait for a writer.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd() < 0) return false;
    struct stat info {};
    // Only regular files are read: thanks to O_NONBLOCK a pipe or device opens at once, and is
    // refused here.
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // The size is checked before the buffer grows, so a huge or empty file allocates nothing.
    if (info.st_size <= 0 || static_cast<uint64_t>(info.st_size) > maxBytes) return false;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank while it was read: decode what is there
        done += static_cast<size_t>(n);
    }
    // After a short read only the bytes read are kept; none at all counts as failure.
    bytes.resize(done);
    return done > 0;
}

std::unique_ptr<Bitmap> LoadPictureFromMemory(const void* data, size_t size,
                                              const JpegOptions& options) {
    // Options matter only for JPEG.
    if (LooksLikeJpeg(data, size)) return LoadJpegFromMemory(data, size, options);
    return LoadPngFromMemory(data, size);
}

std::unique_ptr<Bitmap> LoadPictureFile(const std::string& path, const JpegOptions& options) {
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, kMaxJpegFileBytes, bytes)) return nullptr;
    return LoadPictureFromMemory(bytes.data(), bytes.size(), options);
}

}  // namespace kit
