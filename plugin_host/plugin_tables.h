// The three process-wide name tables of the plugin host. Filled on the main thread by
// LoadPlugins (and by plugins' entry points through Register), only read afterwards until
// UnloadPlugins empties them; that is why no table is locked.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kit/module.h"

namespace host {

// std::string orders by char_traits<char>, which compares bytes as unsigned char: the
// order of strcmp, so "B.so" sorts before "a.so" and UTF-8 sorts after ASCII.

// Full path of each loaded library -> its handle.
using PluginModuleTable = std::map<std::string, kit::ModuleHandle>;
// Host function name -> value (a function or, for "GetIniFile", an object). Not owned.
using HostFunctionTable = std::map<std::string, void*>;
// Record address (ascending as a signed 64-bit value) -> the name it was registered under.
// Records belong to the plugins; only the name copies are the table's.
using RegistrationTable = std::map<std::intptr_t, std::string>;

PluginModuleTable& Modules();
HostFunctionTable& HostFunctions();
RegistrationTable& Registrations();

// The callbacks handed to plugins in PluginInfo.
int Register(const char* name, void* record);
void* GetFunc(const char* name);

}  // namespace host
