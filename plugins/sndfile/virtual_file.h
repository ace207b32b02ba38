// libsndfile's view of a media file: the bytes from where the format's data begins (past
// any ID3v2 tags in front) to the end, read through the checked descriptor. A BW64 file
// (the broadcast RF64, laid out alike) shows libsndfile the RF64 signature it knows.
#pragma once

#include <sndfile.h>

#include "file_cursor.h"
#include "regular_file.h"

namespace sndfile {

class VirtualFile {
  public:
    VirtualFile(media_file::RegularFile file, uint64_t start);

    // The callbacks, whose user data is a VirtualFile that outlives the SNDFILE.
    static SF_VIRTUAL_IO* Callbacks();

    // The bytes libsndfile sees.
    sf_count_t length() const { return cursor_.size(); }

  private:
    static sf_count_t GetLength(void* self);
    static sf_count_t Seek(sf_count_t offset, int whence, void* self);
    static sf_count_t Read(void* buffer, sf_count_t count, void* self);
    static sf_count_t Write(const void* buffer, sf_count_t count, void* self);
    static sf_count_t Tell(void* self);

    decoders::FileCursor cursor_;
    bool bw64_;
};

}  // namespace sndfile
