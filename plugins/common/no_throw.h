// No C++ exception may leave a plugin: the host is built separately and expects failures
// as null results. Factories run their work through this.
#pragma once

namespace output_common {

// What `make` returns, or null when it throws (out of memory, a thread that cannot start).
template <class T, class Make>
T* MakeOrNull(Make make) noexcept {
    try {
        return make();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace output_common
