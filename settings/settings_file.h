// The program's one settings file. Every operation reads or writes the file afresh; nothing
// is cached, so a value written by one part is what the next reader sees.
#pragma once

#include <string>
#include <vector>

#include "kit/ini.h"

class SettingsFile {
  public:
    explicit SettingsFile(std::string path);

    // Plugins receive this object's address and read the path through its first field, so
    // `pathText_` (pointing into `path_`) must stay the first member.
    const std::string& path() const { return path_; }

    int ReadInt(const std::string& section, const std::string& key, int def) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    void WriteInt(const std::string& section, const std::string& key, int value);
    void WriteString(const std::string& section, const std::string& key, const std::string& text);
    // Writes all the entries with one replacement of the file: after a crash the file holds
    // all of them or none.
    void WriteEntries(const std::vector<kit::IniEntry>& entries);

  private:
    const char* pathText_;
    std::string path_;
};
