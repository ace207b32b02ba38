// What the plugin fuzz targets share: each plugin loaded once per process from the build's
// program folder, and the fuzz input written to a file with a chosen extension.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "fuzz_files.h"
#include "plugin_library.h"

namespace fuzz {

// The plugin, loaded on first use and never unloaded (one load however many records a
// target takes from it: the entry point runs once, as in the program).
inline const quorvel::test_support::PluginLibrary& Library(const std::string& plugin) {
    using quorvel::test_support::PluginLibrary;
    static std::map<std::string, std::unique_ptr<PluginLibrary>> libraries;
    std::unique_ptr<PluginLibrary>& library = libraries[plugin];
    if (!library) {
        library = std::make_unique<PluginLibrary>(quorvel::test_support::PluginPath(plugin),
                                                  PluginLibrary::Unload::kNever);
    }
    return *library;
}

template <class Record>
Record& PluginRecord(const std::string& plugin, const char* recordName) {
    Record* record = Library(plugin).record<Record>(recordName);
    if (!record) std::abort();  // the plugin did not load: not a finding
    return *record;
}

inline std::string InputFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = TempFile(name);
    if (!WriteFile(path, data, size)) std::abort();
    return path;
}

}  // namespace fuzz
