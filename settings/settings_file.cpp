/*
 * Forwards every read and write to the kit's ini functions with the stored path, so each call goes
 * to the file itself. The constructor points pathText_ at path_'s characters, which is the field
 * plugins read through the object's address.
 */
#include "settings/settings_file.h"

#include <cstddef>

#include "kit/ini.h"

// pathText_ is set in the body because members start in declaration order: when pathText_ is
// initialised, path_ does not yet hold the moved string.
SettingsFile::SettingsFile(std::string path) : pathText_(nullptr), path_(std::move(path)) {
    pathText_ = path_.c_str();
    // Compilation stops here if any member is ever declared before pathText_.
    static_assert(offsetof(SettingsFile, pathText_) == 0);
}

int SettingsFile::ReadInt(const std::string& section, const std::string& key, int def) const {
    return kit::IniReadInt(path_, section, key, def);
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& def) const {
    std::string text = kit::IniReadString(path_, section, key, def);
    // Values are read back through a 2048-byte buffer: at most 2047 bytes.
    if (text.size() > 2047) text.resize(2047);
    return text;
}

void SettingsFile::WriteInt(const std::string& section, const std::string& key, int value) {
    // Integers are stored as their decimal text through the string path, e.g. -5 is written as
    // "-5".
    WriteString(section, key, std::to_string(value));
}

void SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& text) {
    // Failures are silent: the program keeps its in-memory state.
    kit::IniWriteString(path_, section, key, text);
}

void SettingsFile::WriteEntries(const std::vector<kit::IniEntry>& entries) {
    kit::IniWriteStrings(path_, entries);
}
