/*
 * Cuts a path down to its file name without a folder, extension or anything after a NUL, giving a
 * track's fallback title.
 */
#include "kit/file_title.h"

namespace kit {

std::string FileTitle(std::string_view path) {
    path = path.substr(0, path.find('\0'));
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The dot is sought in the name alone, so "/a.b/c" keeps "c" whole.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace kit
