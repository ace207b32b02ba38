/*
 * Walks a folder tree depth-first and collects two things: every folder it enters, and every
 * regular file whose lower-cased extension is in the playback list or is ".cue". Each file comes
 * with its size and its modified and changed times in nanoseconds. Walk::folder lists one folder
 * and passes each entry to entry, which stats only when it must and sets subfolders aside until
 * the directory handle is closed. Only one directory is open at a time. A stack of real paths
 * stops links that lead back to a folder still being walked.
 */
#include "folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "playback/audio_formats.h"

namespace media_library {
namespace {

// Only 'A' to 'Z' change, and every other byte, UTF-8 included, stays as it is, so the result
// never depends on the locale.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The extension tokens in lower case, as the folder scan compares them.
const std::vector<std::string>& Extensions() {
    // Built once, on first use, by a thread-safe static initialisation; an entry such as ".MP3"
    // would be stored as ".mp3".
    static const std::vector<std::string> list = [] {
        std::vector<std::string> tokens = playback::SupportedExtensionList();
        // Cue sheets: a new, changed or removed one has the files of its folder read again.
        tokens.push_back(".cue");
        for (std::string& token : tokens)
            for (char& c : token) c = LowerAscii(c);
        return tokens;
    }();
    return list;
}

// Takes the name from the last dot on, so "a.tar.flac" is checked as ".flac". A name with no dot
// is refused. The dot stays in, matching tokens such as ".cue".
bool Accepted(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    std::string extension(dot);
    for (char& c : extension) c = LowerAscii(c);
    const std::vector<std::string>& list = Extensions();
    return std::find(list.begin(), list.end(), extension) != list.end();
}

// Seconds times 1e9 plus nanoseconds; 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Empty when realpath fails, for example on a missing folder; the loop check is then skipped for
// that folder.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

class Walk {
  public:
    Walk(WalkResult& out, const std::atomic<bool>& cancel) : out_(out), cancel_(cancel) {}

    // Returns false only when this folder cannot be opened, and then adds nothing. A folder
    // skipped as a loop returns true, so it is not listed as unreadable. Because subfolders are
    // walked after closedir, each folder's files come before its subfolders' files.
    bool folder(const std::string& path) {
        const std::string real = RealPath(path);
        // A link back to a folder still open above this one would make the walk endless.
        if (!real.empty() && std::find(open_.begin(), open_.end(), real) != open_.end())
            return true;
        DIR* dir = ::opendir(path.c_str());
        if (!dir) return false;
        out_.folders.push_back(path);
        // Pushed even when empty, so the pop_back at the end always matches this push.
        open_.push_back(real);
        const int fd = ::dirfd(dir);
        std::vector<std::string> subfolders;
        while (const dirent* e = ::readdir(dir)) {
            // Cancel is checked per entry, so a large folder can stop mid-listing; what was found
            // so far stays in out_.
            if (cancel_.load(std::memory_order_relaxed)) break;
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            entry(fd, path, e, subfolders);
        }
        ::closedir(dir);
        for (const std::string& sub : subfolders) {
            if (cancel_.load(std::memory_order_relaxed)) break;
            if (!folder(sub)) out_.unreadable.push_back(sub);
        }
        open_.pop_back();
        return true;
    }

  private:
    void entry(int fd, const std::string& folder, const dirent* e,
               std::vector<std::string>& subfolders) {
        // A link may point to a folder, and DT_UNKNOWN comes from file systems that do not fill
        // d_type; either may still be a folder.
        const bool maybeFolder =
            e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        const bool wanted = Accepted(e->d_name);
        // Plain files with other extensions are dropped here without any stat.
        if (!maybeFolder && !wanted) return;
        struct stat st {};
        // Only a link or an unknown type needs the stat to tell a folder.
        const bool isFolder = e->d_type == DT_DIR ||
            (maybeFolder && ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode));
        if (!isFolder && !wanted) return;
        // No doubled slash at the root: "/" with "x" gives "/x", and "/music" with "x" gives
        // "/music/x".
        std::string path = folder == "/" ? "/" + std::string(e->d_name) : folder + "/" + e->d_name;
        if (isFolder) {
            subfolders.push_back(std::move(path));
            return;
        }
        // This second stat also follows links, so a link to a file is recorded with its target's
        // size and times. A broken link or a FIFO is dropped.
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
        out_.files.push_back(
            {std::move(path), FileStamp{static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                                        Nanoseconds(st.st_ctim)}});
    }

    WalkResult& out_;
    const std::atomic<bool>& cancel_;
    std::vector<std::string> open_;  // real paths of the folders being walked, outermost first
};

}  // namespace

// A fresh Walk per call, so the loop guard starts empty; results are appended to `out`, and what
// it held before is kept.
bool WalkFolder(const std::string& folder, WalkResult& out, const std::atomic<bool>& cancel) {
    Walk walk(out, cancel);
    return walk.folder(folder);
}

void SortFiles(std::vector<FoundFile>& files) {
    // std::string's < compares bytes. Since std::sort is not stable, it is not fixed which stamp
    // survives among equal paths.
    std::sort(files.begin(), files.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    files.erase(std::unique(files.begin(), files.end(),
                            [](const FoundFile& a, const FoundFile& b) { return a.path == b.path; }),
                files.end());
}

// Removes trailing slashes while more than one byte remains: "a/b//" gives "a/b", and "///" gives
// "/".
std::string TrimFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The byte after the prefix must be '/' or the end. So "/music2" is not under "/music", but
// "/music" itself and "/music/a" are. Under "/", every absolute path is.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace media_library
