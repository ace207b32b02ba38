#include "kit/dirscan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace kit {

static bool IsDirectoryEntry(const std::string& folder, const dirent* e) {
    if (e->d_type == DT_DIR) return true;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
    // Some file systems leave the type open, and a link counts as what it points to.
    struct stat st {};
    std::string full = folder;
    if (!full.empty() && full.back() != '/') full += '/';
    full += e->d_name;
    return stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ScanDirectory(const std::string& folder, std::vector<DirEntry>& entries) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        entries.push_back({e->d_name, IsDirectoryEntry(folder, e)});
    }
    closedir(dir);
    return true;
}

}  // namespace kit
