// A small reader and writer for the program's settings file (an INI file), so that the
// output plugins keep their own sections there without linking the program's code.
// The file is read afresh on every call; a missing file, section or key gives nothing;
// sections and keys compare case-insensitively (ASCII); malformed lines are kept as they
// are. A write replaces the file atomically (a temporary file, then a rename).
#pragma once

#include <optional>
#include <string>

namespace output_common {

std::optional<std::string> IniRead(const std::string& path, const std::string& section,
                                   const std::string& key);

// Replaces the key's value, or adds the key at the end of its section, or the section at
// the end of the file. False when the file could not be replaced (the old one is then
// untouched) or when the value holds a line break.
bool IniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value);

}  // namespace output_common
