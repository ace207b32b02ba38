// A real plugin library from the program folder, loaded the way the program loads it but
// with a small fake host around it: the entry point gets a PluginInfo whose GetFunc answers
// with the values set below, and every record the plugin registers is kept by name.
//
// The fake host is one per process (a PluginInfo carries no context). Its values are set by
// the test's thread between calls; plugins may read them from any thread.
#pragma once

#include <quorvel_plugin.h>

#include <map>
#include <string>

namespace quorvel::test_support {

// "GetHardwareSampleRate": 48000 until set.
void SetOutputRate(double hz);
// "GetResamplerSinc": 64 until set.
void SetResamplerSinc(int points);
// "GetIniFile" (the settings object whose first field is this path) and
// "GetClientSettingsPath" (the settings folder, ending in "/"); both "" until set.
void SetSettingsFile(const std::string& path);
void SetSettingsFolder(const std::string& folder);
// "GetCreateFileTagger": null until set (the tests that need one hand in their own
// lookup, e.g. over tags.so's record).
void SetFileTagger(GetCreateFileTaggerFn createTagger);

// $QUORVEL_BIN_DIR (as CTest sets it), else the build's program folder, + "/plugins/" +
// `name` + ".so".
std::string PluginPath(const std::string& name);

class PluginLibrary {
  public:
    enum class Unload {
        kOnDestruction,
        // For plugins whose objects or widgets may live until the process exits.
        kNever,
    };

    // Loads the library at `path` and calls its entry point with the fake host.
    explicit PluginLibrary(const std::string& path, Unload unload = Unload::kOnDestruction);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // What the entry point returned (non-zero when the plugin initialised); 0 when the
    // library or its entry point could not be found.
    int entryResult() const { return entryResult_; }
    bool loaded() const { return entryResult_ != 0; }

    // The record last registered under exactly `name`, or null.
    void* record(const std::string& name) const;
    template <class Record>
    Record* record(const std::string& name) const {
        return static_cast<Record*>(record(name));
    }

  private:
    void* module_ = nullptr;
    Unload unload_;
    int entryResult_ = 0;
    std::map<std::string, void*> records_;
};

}  // namespace quorvel::test_support
