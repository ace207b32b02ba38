/*
 * Keeps the host's function lookup in a per-library static and builds settings access and the
 * output-lost notice on it. Each call fetches the host function anew through the lookup. Without a
 * lookup, reads return their default, writes return false and the notice is dropped.
 */
#include "host_link.h"

#include <quorvel_plugin.h>

#include "ini_file.h"

namespace output_common {
namespace {

// Null until SetHostLookup is called.
void* (*hostLookup)(const char* name) = nullptr;

}  // namespace

void SetHostLookup(void* (*getFunc)(const char* name)) {
    hostLookup = getFunc;
}

std::string SettingsFilePath() {
    const char* path =
        hostLookup ? quorvel::SettingsFilePath(hostLookup(quorvel::kGetIniFile)) : nullptr;
    return path ? path : "";
}

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& def) {
    const std::string path = SettingsFilePath();
    // An unknown settings file gives the default without touching the disk.
    if (path.empty()) return def;
    return IniRead(path, section, key).value_or(def);
}

bool WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = SettingsFilePath();
    // An empty path fails before IniWrite is called.
    return !path.empty() && IniWrite(path, section, key, value);
}

void ReportOutputLost(quorvel::AudioOutput* output, const char* reason) {
    auto lost = hostLookup ? reinterpret_cast<quorvel::OutputLostFn>(hostLookup(quorvel::kOutputLost))
                           : nullptr;
    // A host without an OutputLost function makes this a no-op.
    if (lost) lost(output, reason);
}

}  // namespace output_common
