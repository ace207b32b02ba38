/*
 * Works out the program folder from the executable's path and picks where the settings are kept. A
 * "portable" subfolder there is used when it exists; otherwise the per-user configuration root
 * gains a "Quorvel/" folder. The settings file path is then built inside the chosen folder.
 */
#include "app/settings_folders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "kit/dirscan.h"

std::string FolderOfPath(const std::string& executablePath) {
    // For "/opt/q/bin/quorvel" this gives "/opt/q/bin/"; a path with no separator gives an empty
    // folder.
    size_t cut = executablePath.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : executablePath.substr(0, cut + 1);
}

bool HasPortableFolder(const std::string& programFolder) {
    std::vector<kit::DirEntry> entries;
    if (!kit::ScanDirectory(programFolder, entries)) return false;
    for (const kit::DirEntry& e : entries)
        if (e.isDirectory && e.name == "portable") return true;
    return false;
}

std::string UserConfigRoot(const char* xdgConfigHome, const char* home) {
    // Relative values are ignored, so an XDG value of "cfg" falls through to HOME.
    if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
    if (home && home[0] == '/') return std::string(home) + "/.config";
    return {};
}

bool FixProgramFolders(const std::string& executablePath, const char* xdgConfigHome,
                       const char* home, ProgramFolders& folders) {
    folders.programFolder = FolderOfPath(executablePath);
    if (HasPortableFolder(folders.programFolder)) {
        folders.settingsFolder = folders.programFolder + "portable/";
    } else {
        std::string root = UserConfigRoot(xdgConfigHome, home);
        if (root.empty()) return false;
        // "/home/a/.config/" is kept as it is, while "/xdg" becomes "/xdg/".
        if (root.back() != '/') root += '/';
        folders.settingsFolder = root + "Quorvel/";
        // An existing folder is fine; a failure shows later as settings that do not stick.
        std::error_code ignored;
        std::filesystem::create_directories(folders.settingsFolder, ignored);
    }
    folders.settingsPath = folders.settingsFolder + "quorvel" + ".ini";
    return true;
}
