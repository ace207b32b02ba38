/*
 * Gives each fuzz process one mkdtemp folder under /tmp, with binary write and read helpers for
 * the files placed in it.
 */
#include "fuzz_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fuzz {

std::string TempFile(const std::string& name) {
    // The static lambda runs once, on the first call; the process aborts if the folder cannot be
    // made.
    static const std::string folder = [] {
        char pattern[] = "/tmp/quorvel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder + "/" + name;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
