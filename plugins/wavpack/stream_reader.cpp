#include "stream_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace wavpack {

StreamReader::StreamReader(media_file::RegularFile file, uint64_t start)
    : file_(std::move(file)),
      start_(std::min(start, file_.size())),
      length_(static_cast<int64_t>(file_.size() - start_)) {}

WavpackStreamReader64* StreamReader::Callbacks() {
    static WavpackStreamReader64 callbacks{&ReadBytes,    &WriteBytes,   &GetPosition, &SetPosition,
                                           &MovePosition, &PushBackByte, &GetLength,   &CanSeek,
                                           &TruncateHere, &Close};
    return &callbacks;
}

void StreamReader::rewind() {
    position_ = 0;
    pushedBack_ = -1;
}

int32_t StreamReader::ReadBytes(void* self, void* data, int32_t count) {
    auto* r = static_cast<StreamReader*>(self);
    if (count <= 0) return 0;
    auto* bytes = static_cast<unsigned char*>(data);
    int32_t done = 0;
    if (r->pushedBack_ >= 0) {
        bytes[done++] = static_cast<unsigned char>(r->pushedBack_);
        r->pushedBack_ = -1;
        ++r->position_;
    }
    if (done < count && r->position_ < r->length_) {
        const int64_t wanted = std::min<int64_t>(count - done, r->length_ - r->position_);
        const std::size_t got = r->file_.readInto(r->start_ + static_cast<uint64_t>(r->position_),
                                                  bytes + done, static_cast<std::size_t>(wanted));
        r->position_ += static_cast<int64_t>(got);
        done += static_cast<int32_t>(got);
    }
    return done;
}

// The files are opened for reading only.
int32_t StreamReader::WriteBytes(void*, void*, int32_t) {
    return 0;
}

int64_t StreamReader::GetPosition(void* self) {
    return static_cast<StreamReader*>(self)->position_;
}

int StreamReader::SetPosition(void* self, int64_t position) {
    auto* r = static_cast<StreamReader*>(self);
    if (position < 0) return -1;
    r->position_ = position;
    r->pushedBack_ = -1;
    return 0;
}

int StreamReader::MovePosition(void* self, int64_t delta, int whence) {
    auto* r = static_cast<StreamReader*>(self);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = r->position_;
    } else if (whence == SEEK_END) {
        base = r->length_;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (delta < -base || (delta > 0 && base > INT64_MAX - delta)) return -1;
    return SetPosition(self, base + delta);
}

int StreamReader::PushBackByte(void* self, int byte) {
    auto* r = static_cast<StreamReader*>(self);
    if (byte < 0 || byte > 255 || r->pushedBack_ >= 0 || r->position_ == 0) return EOF;
    r->pushedBack_ = byte;
    --r->position_;
    return byte;
}

int64_t StreamReader::GetLength(void* self) {
    return static_cast<StreamReader*>(self)->length_;
}

int StreamReader::CanSeek(void*) {
    return 1;
}

int StreamReader::TruncateHere(void*) {
    return -1;
}

// The descriptor belongs to this object, not to the context.
int StreamReader::Close(void*) {
    return 0;
}

}  // namespace wavpack
