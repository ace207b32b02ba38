/*
 * Both queries start with a 4096-byte buffer and double it until the kernel's answer fits, so long
 * paths are still read whole.
 */
#include "kit/process.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kit {

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink adds no terminator and cuts a long result silently, so only a result shorter
        // than the buffer is known to be complete.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kit
