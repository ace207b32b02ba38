// What the plugin fuzz targets share: the plugin loaded once per process from the build's
// program folder, and the fuzz input written to a file with a chosen extension.
#pragma once

#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "plugin_library.h"

namespace fuzz {

template <class Record>
Record& PluginRecord(const std::string& plugin, const char* recordName) {
    using quorvel::test_support::PluginLibrary;
    static PluginLibrary library(quorvel::test_support::PluginPath(plugin),
                                 PluginLibrary::Unload::kNever);
    Record* record = library.record<Record>(recordName);
    if (!record) std::abort();  // the plugin did not load: not a finding
    return *record;
}

inline std::string InputFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = TempFile(name);
    if (!WriteFile(path, data, size)) std::abort();
    return path;
}

}  // namespace fuzz
