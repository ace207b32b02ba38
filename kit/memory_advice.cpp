#include "kit/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

namespace kit {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Below this the gain is a few faults, less than the system call.
constexpr size_t kWorthAdvising = 4 * kHugePage;

}  // namespace

void AdviseHugePages(void* data, size_t bytes) {
    if (bytes < kWorthAdvising) return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    // A refusal (no huge pages here) leaves the ordinary pages, which work the same.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kit
