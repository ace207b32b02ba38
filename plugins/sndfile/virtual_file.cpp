#include "virtual_file.h"

#include <algorithm>
#include <cstdio>

namespace sndfile {

namespace {
constexpr char kRf64[] = "RF64";
}  // namespace

VirtualFile::VirtualFile(media_file::RegularFile file, uint64_t start)
    : file_(std::move(file)),
      start_(std::min(start, file_.size())),
      bw64_(file_.read(start_, 4) == std::vector<uint8_t>{'B', 'W', '6', '4'}),
      length_(static_cast<sf_count_t>(file_.size() - start_)) {}

SF_VIRTUAL_IO* VirtualFile::Callbacks() {
    static SF_VIRTUAL_IO callbacks{&GetLength, &Seek, &Read, &Write, &Tell};
    return &callbacks;
}

sf_count_t VirtualFile::GetLength(void* self) {
    return static_cast<VirtualFile*>(self)->length_;
}

sf_count_t VirtualFile::Seek(sf_count_t offset, int whence, void* self) {
    auto* f = static_cast<VirtualFile*>(self);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = f->position_;
    if (whence == SEEK_END) base = f->length_;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    // A position before the start is an error; one past the end reads nothing, as with a
    // real file.
    if (offset < -base || (offset > 0 && base > INT64_MAX - offset)) return -1;
    f->position_ = base + offset;
    return f->position_;
}

sf_count_t VirtualFile::Read(void* buffer, sf_count_t count, void* self) {
    auto* f = static_cast<VirtualFile*>(self);
    if (count <= 0 || f->position_ >= f->length_) return 0;
    const sf_count_t wanted = std::min(count, f->length_ - f->position_);
    const std::size_t got = f->file_.readInto(f->start_ + static_cast<uint64_t>(f->position_),
                                              buffer, static_cast<std::size_t>(wanted));
    if (f->bw64_) {
        for (sf_count_t i = f->position_; i < 4 && i < f->position_ + static_cast<sf_count_t>(got);
             ++i) {
            static_cast<char*>(buffer)[i - f->position_] = kRf64[i];
        }
    }
    f->position_ += static_cast<sf_count_t>(got);
    return static_cast<sf_count_t>(got);
}

// The file is opened for reading only.
sf_count_t VirtualFile::Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t VirtualFile::Tell(void* self) {
    return static_cast<VirtualFile*>(self)->position_;
}

}  // namespace sndfile
