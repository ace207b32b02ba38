// TagLib's view of a file that was checked to be a regular file: TagLib reads through the
// open descriptor instead of opening the path again (which would wait forever on a named
// pipe put in the file's place), and through the reader's window of it, which the checks
// before TagLib have mostly filled already. Read-only: every write operation does nothing.
#pragma once

#include <taglib/tiostream.h>

#include <string>

#include "media_format.h"
#include "file_window.h"

namespace tags {

class FileStream final : public TagLib::IOStream {
  public:
    // `file` must stay usable while the stream is used; `name` is what name() reports. The
    // stream shows the file from `start` (at most its size) on, as if it began there.
    FileStream(FileWindow& file, std::string name, uint64_t start = 0);

    TagLib::FileName name() const override { return name_.c_str(); }
    // Never more than the file holds from the current position, whatever is asked.
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.file().isOpen(); }
    // A position before the start is refused; one after the end reads nothing.
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long) override {}

  private:
    FileWindow& file_;
    std::string name_;
    uint64_t start_;
    long length_;
    long position_ = 0;
};

// Where TagLib's view of a file of the sniffed format starts: past the ID3v2 tags some
// taggers put in front of any format, except for the formats whose TagLib class reads
// such a tag itself (FLAC, MP3, TTA, APE, Musepack).
uint64_t StreamStart(const media_format::Sniffed& sniffed);

}  // namespace tags
