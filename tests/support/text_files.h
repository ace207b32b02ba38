// Whole files as byte strings, for tests that write settings files and check what a program
// or plugin left in them.
#pragma once

#include <string>

namespace quorvel::test_support {

// The file's bytes; "" when it cannot be read.
std::string ReadText(const std::string& path);
// Creates or truncates the file with exactly these bytes.
void WriteText(const std::string& path, const std::string& text);

}  // namespace quorvel::test_support
