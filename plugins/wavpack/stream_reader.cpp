/*
 * Adapts a file cursor to libwavpack's table of stream callbacks, each of which receives this
 * object back as its void* context. Reads take one pushed-back byte first, then read from the
 * cursor; every absolute or relative seek drops that byte, since it belongs to the old position.
 * Writing and truncating are refused, and closing leaves the descriptor to this object.
 */
#include "stream_reader.h"

#include <cstdint>
#include <cstdio>

namespace wavpack {

StreamReader::StreamReader(media_file::RegularFile file, uint64_t start)
    : cursor_(std::move(file), start) {}

WavpackStreamReader64* StreamReader::Callbacks() {
    // One shared table: the functions carry no state of their own, as each call gets its object
    // through the context pointer.
    static WavpackStreamReader64 callbacks{&ReadBytes,    &WriteBytes,   &GetPosition, &SetPosition,
                                           &MovePosition, &PushBackByte, &GetLength,   &CanSeek,
                                           &TruncateHere, &Close};
    return &callbacks;
}

void StreamReader::rewind() {
    cursor_.seek(0, SEEK_SET);
    // A pushed-back byte would otherwise be returned before the first byte of the start.
    pushedBack_ = -1;
}

int32_t StreamReader::ReadBytes(void* self, void* data, int32_t count) {
    auto* r = static_cast<StreamReader*>(self);
    if (count <= 0) return 0;
    auto* bytes = static_cast<unsigned char*>(data);
    int32_t done = 0;
    if (r->pushedBack_ >= 0) {
        // The pushed-back byte fills the first slot; e.g. a request for 4 bytes gives it plus up
        // to 3 from the cursor.
        bytes[done++] = static_cast<unsigned char>(r->pushedBack_);
        r->pushedBack_ = -1;
    }
    done += static_cast<int32_t>(
        r->cursor_.read(bytes + done, static_cast<std::size_t>(count - done)));
    return done;
}

// The files are opened for reading only.
int32_t StreamReader::WriteBytes(void*, void*, int32_t) {
    return 0;
}

int64_t StreamReader::GetPosition(void* self) {
    return static_cast<StreamReader*>(self)->position();
}

int StreamReader::SetPosition(void* self, int64_t position) {
    auto* r = static_cast<StreamReader*>(self);
    if (!r->cursor_.seek(position, SEEK_SET)) return -1;
    r->pushedBack_ = -1;
    return 0;
}

int StreamReader::MovePosition(void* self, int64_t delta, int whence) {
    auto* r = static_cast<StreamReader*>(self);
    if (whence == SEEK_CUR) {
        // From what libwavpack saw last, which a pushed-back byte moved back by one.
        int64_t target = 0;
        // A position plus delta that would overflow int64_t fails the seek instead of wrapping.
        if (__builtin_add_overflow(r->position(), delta, &target)) return -1;
        return SetPosition(self, target);
    }
    if (!r->cursor_.seek(delta, whence)) return -1;
    r->pushedBack_ = -1;
    return 0;
}

int StreamReader::PushBackByte(void* self, int byte) {
    auto* r = static_cast<StreamReader*>(self);
    // Only one byte can wait at a time, and none before anything has been read.
    if (byte < 0 || byte > 255 || r->pushedBack_ >= 0 || r->cursor_.tell() == 0) return EOF;
    r->pushedBack_ = byte;
    return byte;
}

int64_t StreamReader::GetLength(void* self) {
    return static_cast<StreamReader*>(self)->cursor_.size();
}

int StreamReader::CanSeek(void*) {
    return 1;
}

int StreamReader::TruncateHere(void*) {
    // Refused, as the file is read only.
    return -1;
}

// The descriptor belongs to this object, not to the context.
int StreamReader::Close(void*) {
    return 0;
}

}  // namespace wavpack
