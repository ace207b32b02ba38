/*
 * Finds a cover picture beside a track: builds candidate paths from the track's folder and name,
 * then returns the first that is a regular file, or an empty string when none is.
 */
#include "desktop/cover_file.h"

#include <filesystem>
#include <system_error>

namespace desktop {

namespace {

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace

std::string FindCoverFile(const std::string& trackPath) {
    const size_t slash = trackPath.find_last_of("/\\");
    const std::string folder =
        slash == std::string::npos ? std::string() : trackPath.substr(0, slash + 1);
    const size_t dot = trackPath.rfind('.');
    // A dot before the last separator belongs to a folder, not the name: for "/m/a.b/song" the dot
    // is at 4 and the slash at 6, so "/m/a.b/song.jpg" is tried.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string candidates[] = {
        folder + "front.jpg",
        folder + "cover.jpg",
        (hasExtension ? trackPath.substr(0, dot) : trackPath) + ".jpg",
        folder + "folder.jpg",
    };
    for (const std::string& candidate : candidates)
        if (IsRegularFile(candidate)) return candidate;
    return {};
}

}  // namespace desktop
