// Changes made in the preferences window that wait for OK or Apply: integer and string
// values by key, all in one section of the settings file. Staging a key again replaces its
// value. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class SettingsFile;

namespace windows {

class PendingSettings {
  public:
    // `settings` must outlive this object.
    PendingSettings(SettingsFile& settings, std::string section);

    void StageInt(const std::string& key, int32_t value) { ints_[key] = value; }
    void StageString(const std::string& key, const std::string& text) { strings_[key] = text; }
    bool Empty() const { return ints_.empty() && strings_.empty(); }
    // The staged value of `key`, or null.
    const int32_t* StagedInt(const std::string& key) const;

    // Writes the integers (as decimal text, in key order), then the strings, with one
    // replacement of the settings file, and forgets them. A write that fails (a read-only
    // file) is not reported; the changes are forgotten all the same.
    void Write();
    // Forgets every staged change.
    void Clear();

  private:
    SettingsFile& settings_;
    std::string section_;
    std::map<std::string, int32_t> ints_;  // ordered bytewise by key
    std::map<std::string, std::string> strings_;
};

}  // namespace windows
