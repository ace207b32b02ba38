#include "playlist/autosave.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "playlist/playlist.h"
#include "playlist/playlist_reader.h"
#include "playlist/read_ahead.h"

namespace playlist {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxAsideNumber = 9999;

// Anything at the path other than an empty regular file counts as data.
bool HoldsSomething(const std::string& path) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return false;
    if (!fs::is_regular_file(status)) return true;
    return fs::file_size(path, error) > 0 || error;
}

bool Taken(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

bool Autosave::Load(Playlist& playlist) {
    ReadCounts counts;
    bool read;
    if (std::optional<ReadAheadRows> ahead = TakeReadAhead(path_)) {
        // A list that refuses rows has read none of them.
        read = playlist.AppendReadRows(ahead->rows) && ahead->read;
        counts = ahead->counts;
    } else {
        read = playlist.ReadFile(path_, &counts);
    }
    // A file read only in part (fewer rows than items, or lines that could not be read) is
    // kept like an unreadable one: the next save would replace it by the part.
    unread_ = read ? counts.lost() : HoldsSomething(path_);
    return read;
}

std::string Autosave::FreeAsideName(const std::string& path) {
    std::string name = path + ".unreadable";
    if (!Taken(name)) return name;
    for (int n = 1; n <= kMaxAsideNumber; ++n) {
        std::string numbered = name + "." + std::to_string(n);
        if (!Taken(numbered)) return numbered;
    }
    return {};
}

bool Autosave::MoveAsideIfUnread() {
    if (!unread_) return true;
    std::string aside = FreeAsideName(path_);
    std::error_code error;
    if (aside.empty()) return false;
    fs::rename(path_, aside, error);
    if (error) return false;
    unread_ = false;
    return true;
}

bool Autosave::Save(const Playlist& playlist) {
    return MoveAsideIfUnread() && playlist.WriteFile(path_);
}

}  // namespace playlist
