// A private temporary folder per fuzz process, and writing the fuzz input to a file in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// `name` inside the process's folder under /tmp (made on first use).
std::string TempFile(const std::string& name);
// Replaces the file at `path` with the bytes; false when it cannot be written.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);
std::string ReadFile(const std::string& path);

}  // namespace fuzz
