/*
 * Presents a FileCursor to libsndfile as virtual I/O; each static callback casts its user data
 * back to the VirtualFile. Read rewrites a leading BW64 signature to RF64 so that libsndfile
 * accepts the file.
 */
#include "virtual_file.h"

#include <cstdio>
#include <cstring>

namespace sndfile {

namespace {
constexpr char kRf64[] = "RF64";
}  // namespace

VirtualFile::VirtualFile(media_file::RegularFile file, uint64_t start)
    : cursor_(std::move(file), start), bw64_(false) {
    char head[4] = {};
    bw64_ = cursor_.read(head, 4) == 4 && std::memcmp(head, "BW64", 4) == 0;
    // Rewinds after the probe so that libsndfile starts reading at the beginning of the format's
    // data.
    cursor_.seek(0, SEEK_SET);
}

SF_VIRTUAL_IO* VirtualFile::Callbacks() {
    // One shared table for every instance; each instance is told apart only by the user-data
    // pointer.
    static SF_VIRTUAL_IO callbacks{&GetLength, &Seek, &Read, &Write, &Tell};
    return &callbacks;
}

sf_count_t VirtualFile::GetLength(void* self) {
    return static_cast<VirtualFile*>(self)->cursor_.size();
}

// A position before the start is an error; one past the end reads nothing, as with a real
// file.
sf_count_t VirtualFile::Seek(sf_count_t offset, int whence, void* self) {
    decoders::FileCursor& cursor = static_cast<VirtualFile*>(self)->cursor_;
    return cursor.seek(offset, whence) ? cursor.tell() : -1;
}

sf_count_t VirtualFile::Read(void* buffer, sf_count_t count, void* self) {
    auto* f = static_cast<VirtualFile*>(self);
    if (count <= 0) return 0;
    const sf_count_t at = f->cursor_.tell();
    const auto got =
        static_cast<sf_count_t>(f->cursor_.read(buffer, static_cast<std::size_t>(count)));
    if (f->bw64_) {
        // Only bytes 0 to 3 are rewritten. For example, a 10-byte read at offset 2 replaces
        // buffer[0] and buffer[1] with "64".
        for (sf_count_t i = at; i < 4 && i < at + got; ++i) {
            static_cast<char*>(buffer)[i - at] = kRf64[i];
        }
    }
    return got;
}

// The file is opened for reading only.
sf_count_t VirtualFile::Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t VirtualFile::Tell(void* self) {
    return static_cast<VirtualFile*>(self)->cursor_.tell();
}

}  // namespace sndfile
