// libwavpack's view of a file (the WavPack file or its correction file): the bytes from
// where the format's data begins to the end, read through the checked descriptor.
#pragma once

#include <wavpack/wavpack.h>

#include "file_cursor.h"
#include "regular_file.h"

namespace wavpack {

class StreamReader {
  public:
    StreamReader(media_file::RegularFile file, uint64_t start);

    // The callbacks, whose id is a StreamReader that outlives the context reading it.
    static WavpackStreamReader64* Callbacks();

    // Back to the first byte, for a context opened afresh.
    void rewind();

  private:
    static int32_t ReadBytes(void* self, void* data, int32_t count);
    static int32_t WriteBytes(void* self, void* data, int32_t count);
    static int64_t GetPosition(void* self);
    static int SetPosition(void* self, int64_t position);
    static int MovePosition(void* self, int64_t delta, int whence);
    static int PushBackByte(void* self, int byte);
    static int64_t GetLength(void* self);
    static int CanSeek(void* self);
    static int TruncateHere(void* self);
    static int Close(void* self);

    // The position libwavpack sees: the cursor's, less the byte pushed back.
    int64_t position() const { return cursor_.tell() - (pushedBack_ >= 0 ? 1 : 0); }

    decoders::FileCursor cursor_;
    int pushedBack_ = -1;  // the byte PushBackByte returned, read again before the file's
};

}  // namespace wavpack
