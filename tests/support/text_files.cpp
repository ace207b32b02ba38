/*
 * Reads and writes whole files in binary mode, so bytes pass through unchanged. Neither function
 * reports failure, and a missing file reads as empty.
 */
#include "text_files.h"

#include <fstream>
#include <sstream>

namespace quorvel::test_support {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace quorvel::test_support
