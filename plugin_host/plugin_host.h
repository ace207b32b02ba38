// The plugin host: loads the libraries in the plugins folder, keeps the three name tables,
// offers the host functions to plugins and finds plugin objects by registration name.
#pragma once

#include <string>

#include "quorvel_plugin.h"

namespace host {

// What the host hands to plugins about the running program. Set before LoadPlugins.
struct HostEnvironment {
    std::string programFolder;   // ends in "/"; plugins live in programFolder + "plugins/"
    std::string settingsFolder;  // ends in "/"; GetClientSettingsPath
    std::string settingsPath;    // the INI file the four settings functions read
    const void* settingsObject = nullptr;  // GetIniFile: first field points to the path text
};

// Runs on the main thread before any other thread exists. Shows the loader's message boxes
// through kit::Ui(). Returns false when no plugin file was found (the caller then exits
// with code 1 after the box has been shown).
bool LoadPlugins(const HostEnvironment& env);
void UnloadPlugins();

// GetHardwareSampleRate asks this function; null (the default) answers 0.0.
using SampleRateQuery = double (*)();
void SetHardwareSampleRateQuery(SampleRateQuery query);

// Lookups: the first registration of the name (ascending record address) whose factory
// returns non-null. Safe from any thread once LoadPlugins has returned.
quorvel::PcmSource* CreatePcmSource(const char* path);
quorvel::TagReader* CreateTagger(const char* path);
quorvel::PictureReader* CreatePictureReader(const char* path);
quorvel::AudioOutput* CreateAudioStreamer(const char* systemName);
quorvel::SettingsPage* CreateAudioPropertiesPage(const char* systemName);

}  // namespace host
