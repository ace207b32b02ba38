// SHA-1 of a whole file.
#pragma once

#include <string>

namespace tags {

// 40 lower-case hex digits, or "" when the file is not a regular file with content or
// cannot be read to its end. Reads in blocks of 1 MiB so that large files cost little
// memory.
std::string Sha1OfFile(const std::string& path);

}  // namespace tags
