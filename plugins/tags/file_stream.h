// TagLib's view of a file that was checked to be a regular file: TagLib reads through the
// open descriptor instead of opening the path again (which would wait forever on a named
// pipe put in the file's place). Read-only: every write operation does nothing.
#pragma once

#include <taglib/tiostream.h>

#include <string>

#include "regular_file.h"

namespace tags {

class FileStream final : public TagLib::IOStream {
  public:
    // `file` must stay open while the stream is used; `name` is what name() reports.
    FileStream(const media_file::RegularFile& file, std::string name);

    TagLib::FileName name() const override { return name_.c_str(); }
    // Never more than the file holds from the current position, whatever is asked.
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.isOpen(); }
    // A position before the start is refused; one after the end reads nothing.
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long) override {}

  private:
    const media_file::RegularFile& file_;
    std::string name_;
    long length_;
    long position_ = 0;
};

}  // namespace tags
