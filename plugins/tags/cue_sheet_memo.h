// The embedded cue sheet of FLAC files the tag reader has just parsed. Adding a file reads
// its tags and then asks for its embedded sheet; the tag reader has the file open and parsed
// already, so it notes the sheet (mostly none) and the sheet reader takes the note instead of
// opening and parsing the file a second time. A note holds only while the file is the same
// one, unchanged (device, inode, size, change times), and is taken once.
//
// Threads: any; the notes are shared by all threads under a lock.
#pragma once

#include <optional>
#include <string>

namespace tags {

// Notes `text` as the sheet of the file open as `descriptor` under `path`.
void NoteCueSheet(const char* path, int descriptor, std::string text) noexcept;

// The sheet noted for `path`, when the file there is still the one noted, and forgets it.
std::optional<std::string> TakeNotedCueSheet(const char* path) noexcept;

}  // namespace tags
