// The part of a playlist file each format writes: the text before the first entry, one
// entry, and the text after the last. The file itself is written by WriteFormat
// (playlist_formats.h).
#pragma once

#include <string>

#include "playlist/formats/entries.h"

namespace playlist::formats {

class FormatWriter {
  public:
    virtual ~FormatWriter() = default;
    virtual void Begin(std::string& out, size_t count) = 0;
    // `number` counts from 1.
    virtual void Entry(std::string& out, size_t number, const EntryView& entry) = 0;
    virtual void End(std::string& out, size_t count) = 0;
};

// "Artist - Title", or whichever of the two is there.
std::string DisplayTitle(const EntryView& entry);

}  // namespace playlist::formats
