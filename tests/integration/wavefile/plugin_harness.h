// Loads the real wavefile plugin once per test process with the fake host of the test
// support: a settings file and a settings folder of the test's choosing, and the records
// the plugin registered.
#pragma once

#include <quorvel_plugin.h>

#include <string>

namespace wavefile_test {

class PluginHarness {
  public:
    // Loads the plugin (first call) and points the fake host at `folder` (ending in "/")
    // and the settings file `iniPath`. Fails the test when the plugin does not load.
    static void Use(const std::string& folder, const std::string& iniPath);

    // The record registered under `name`, or null.
    static void* Record(const std::string& name);
    static quorvel::AudioOutput* CreateOutput(const std::string& system);
    static quorvel::SettingsPage* CreatePage(const std::string& system);
};

}  // namespace wavefile_test
