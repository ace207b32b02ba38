// Temporary files that the program's atomic writes leave beside the settings when it is
// killed between writing a file and renaming it over the real one: the settings file's
// "quorvel.ini.tmp<pid>_<n>" (the settings store) and "quorvel.ini.tmpXXXXXX" (the output
// plugins' settings writer), and the autosaved playlist's "quorvel.qpl.XXXXXX" and the
// loudness cache's "replaygain_cache.txt.XXXXXX" (Qt's save file, six random letters). Nothing else ever matches: no other name, no other folder, no
// link, no folder, no file of another user.
#pragma once

#include <string>

// True when `name` (a file name without folder) is one of those temporary names.
bool IsLeftoverTempName(const std::string& name);

// Removes the leftovers from `settingsFolder` (ending in "/"); returns how many went. Only
// the start that holds the instance lock may call this, before it writes anything: any
// other start could remove a file that the running instance is writing right now.
int RemoveLeftoverTempFiles(const std::string& settingsFolder);
