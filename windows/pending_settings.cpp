#include "windows/pending_settings.h"

#include <vector>

#include "settings/settings_file.h"

namespace windows {

PendingSettings::PendingSettings(SettingsFile& settings, std::string section)
    : settings_(settings), section_(std::move(section)) {}

const int32_t* PendingSettings::StagedInt(const std::string& key) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? nullptr : &it->second;
}

void PendingSettings::Write() {
    std::vector<kit::IniEntry> entries;
    entries.reserve(ints_.size() + strings_.size());
    for (const auto& [key, value] : ints_)
        entries.push_back({section_, key, std::to_string(value)});
    for (const auto& [key, text] : strings_) entries.push_back({section_, key, text});
    // One replacement of the file: after a crash it holds all of the changes or none.
    if (!entries.empty()) settings_.WriteEntries(entries);
    Clear();
}

void PendingSettings::Clear() {
    ints_.clear();
    strings_.clear();
}

}  // namespace windows
