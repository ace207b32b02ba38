// The host services an output plugin uses, looked up through the GetFunc its entry point
// was given. Set once by the entry point on the main thread before any output or page
// exists; read-only afterwards, so any thread may use it. Each plugin library has its own
// copy.
#pragma once

#include <string>

namespace quorvel {
class AudioOutput;
}

namespace output_common {

void SetHostLookup(void* (*getFunc)(const char* name));

// Full path of the program's settings file, or "" when the host has none.
std::string SettingsFilePath();

// The value stored under `key` in the plugin's own `section`, or `def`.
std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def);
// False when the settings file is unknown or could not be written.
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value);
// Tells the host that `output`'s device or server went away ("OutputLost"), with a reason
// in the user's words. Any thread; nothing happens when the host offers no such function.
void ReportOutputLost(quorvel::AudioOutput* output, const char* reason);

}  // namespace output_common
