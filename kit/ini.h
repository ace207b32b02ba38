// INI files with private-profile semantics: every call reads the file afresh, a missing
// file or key gives the default, malformed lines are skipped, and a write keeps every other
// section, key, comment and their order and replaces the file atomically (a temporary file
// in the same folder, then a rename), so a crash or a full disk never leaves half a file.
// Paths, sections, keys and values are UTF-8; sections and keys compare case-insensitively
// (ASCII), as the platform's profile functions do.
#pragma once

#include <string>

namespace kit {

// Values: one pair of matching quotes (" or ') around a whole value is removed on reading.
// A missing or unreadable file reads as an empty one.

// Decimal with an optional sign; `def` when the key is missing, 0 when its value does not
// start with a number (trailing text after the digits is ignored).
int IniReadInt(const std::string& path, const std::string& section, const std::string& key,
               int def);
std::string IniReadString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& def);
// False when the file could not be replaced; the old file is then left as it was. A file
// that exists but cannot be read whole, or that has no write permission, is never replaced.
bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);

}  // namespace kit
