#include "plugin_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "kit/module.h"

namespace wavefile_test {
namespace {

// What the fake host hands out. "GetIniFile" is the address of an object whose first field
// is the settings file's path, as the program's settings object is laid out.
struct FakeSettingsObject {
    const char* path;
};

std::string iniPath;
std::string settingsFolder;
FakeSettingsObject settingsObject{nullptr};
std::map<std::string, void*> records;
bool loaded = false;

const char* GetClientSettingsPath() {
    return settingsFolder.c_str();
}
double GetHardwareSampleRate() {
    return 0.0;
}

void* GetFunc(const char* name) {
    if (std::strcmp(name, "GetIniFile") == 0) return &settingsObject;
    if (std::strcmp(name, "GetClientSettingsPath") == 0) {
        return reinterpret_cast<void*>(&GetClientSettingsPath);
    }
    if (std::strcmp(name, "GetHardwareSampleRate") == 0) {
        return reinterpret_cast<void*>(&GetHardwareSampleRate);
    }
    return nullptr;
}

int Register(const char* name, void* record) {
    if (!name || !record) return 0;
    records[name] = record;
    return 1;
}

std::string PluginPath() {
    const char* dir = std::getenv("QUORVEL_BIN_DIR");
    return std::string(dir ? dir : QUORVEL_BIN_DIR_DEFAULT) + "/plugins/wavefile.so";
}

void Load() {
    // Kept loaded for the whole process: the plugin's objects and Qt widgets may outlive a
    // single test's scope only by a little, never past exit.
    kit::ModuleHandle module = kit::LoadModule(PluginPath());
    ASSERT_NE(module, nullptr) << PluginPath();
    auto entry =
        reinterpret_cast<QuorvelPluginEntry>(kit::ModuleSymbol(module, "quorvel_plugin_entry"));
    ASSERT_NE(entry, nullptr);
    static quorvel::PluginInfo info{quorvel::kPluginCallerVersion, 0, nullptr, &Register, &GetFunc};
    ASSERT_EQ(entry(module, &info), 1);
    loaded = true;
}

}  // namespace

void PluginHarness::Use(const std::string& folder, const std::string& ini) {
    settingsFolder = folder;
    iniPath = ini;
    settingsObject.path = iniPath.c_str();
    if (!loaded) Load();
}

void* PluginHarness::Record(const std::string& name) {
    auto it = records.find(name);
    return it == records.end() ? nullptr : it->second;
}

quorvel::AudioOutput* PluginHarness::CreateOutput(const std::string& system) {
    auto* record = static_cast<quorvel::AudioStreamerRecord*>(Record("audio_streamer:" + system));
    return record ? record->create() : nullptr;
}

quorvel::SettingsPage* PluginHarness::CreatePage(const std::string& system) {
    auto* record =
        static_cast<quorvel::AudioPropertiesRecord*>(Record("audio_properties:" + system));
    return record ? record->create() : nullptr;
}

ScratchDir::ScratchDir() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        const auto dir = base / ("quorvel-wavefile-" + std::to_string(seed()));
        if (std::filesystem::create_directory(dir)) {
            folder_ = dir.string() + "/";
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace wavefile_test
