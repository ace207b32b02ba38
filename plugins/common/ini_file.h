// A small reader and writer for the program's settings file (an INI file), so that the
// output plugins keep their own sections there without linking the program's code. Same
// rules as the program: the file is read afresh on every call; a missing file, section or
// key gives nothing; sections and keys compare case-insensitively (ASCII); only the first
// section of a name counts; malformed lines are skipped and kept.
#pragma once

#include <optional>
#include <string>

namespace output_common {

std::optional<std::string> IniRead(const std::string& path, const std::string& section,
                                   const std::string& key);

// Replaces the key's value, or adds the key at the end of its section, or adds the section
// at the end of the file; every other line stays as it was, byte for byte. The file is
// replaced atomically (a temporary file in the same folder, then a rename). False when that
// failed, leaving the old file untouched, when the path is empty or when the value holds a
// line break.
bool IniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value);

}  // namespace output_common
