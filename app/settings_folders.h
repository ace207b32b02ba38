// Where the program lives and where it keeps its settings. Fixed once at start-up.
#pragma once

#include <string>

struct ProgramFolders {
    std::string programFolder;   // the executable's folder, ending in "/"
    std::string settingsFolder;  // ends in "/"
    std::string settingsPath;    // settingsFolder + "quorvel.ini"
};

// The folder part of `executablePath`, cut after its last "/" or "\".
std::string FolderOfPath(const std::string& executablePath);

// True when `programFolder` holds a folder named exactly "portable" (case matters; a file of
// that name does not count).
bool HasPortableFolder(const std::string& programFolder);

// The per-user settings root: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; empty when neither is known. Arguments are the variables' values or null.
std::string UserConfigRoot(const char* xdgConfigHome, const char* home);

// Fixes the three paths from the executable's path and the environment, creating the
// per-user folder when it is used. False when not portable and no per-user folder can be
// determined.
bool FixProgramFolders(const std::string& executablePath, const char* xdgConfigHome,
                       const char* home, ProgramFolders& folders);
