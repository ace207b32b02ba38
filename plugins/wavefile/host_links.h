// The host services this plugin uses, looked up by name through the GetFunc the entry
// point was given. Set once by the entry point on the main thread before any output or page
// exists; read-only afterwards, so any thread may use it.
#pragma once

#include <quorvel_plugin.h>

#include <string>

namespace wavefile {

void SetHostLookup(void* (*getFunc)(const char* name));

// Full path of the program's settings file, or "" when the host has none.
std::string SettingsFile();
// The settings folder, ending in "/", or "" when unknown.
std::string SettingsFolder();

}  // namespace wavefile
