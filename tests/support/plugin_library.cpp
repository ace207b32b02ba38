/*
 * Plays the program's side of plugin loading for tests. File-scope values hold what the fake host
 * answers. GetFunc matches each requested name against the known function names and returns a
 * function or object that reads those values. Register stores each record into whichever map
 * `registering` points at. The PluginLibrary constructor points `registering` at its own records_
 * only while the entry call runs, so records from that call land in that library, and any later
 * registration is accepted but dropped.
 */
#include "plugin_library.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kit/module.h"

namespace quorvel::test_support {
namespace {

// "GetIniFile" is the address of an object whose first field is the settings file's path,
// as the program's settings object is laid out.
struct FakeSettingsObject {
    const char* path;
};

// These are atomic because plugins may read them from other threads while the test thread sets
// them.
std::atomic<double> outputRate{48000.0};
std::atomic<int> resamplerSinc{64};
// settingsObject.path points into this string's buffer, so SetSettingsFile resets that pointer
// after every assignment.
std::string settingsPath;
std::string settingsFolder;
std::atomic<GetCreateFileTaggerFn> fileTagger{nullptr};
// Initialised from settingsPath, which is declared above it and so is already constructed.
FakeSettingsObject settingsObject{settingsPath.c_str()};
// The records of the library whose entry point is running.
std::map<std::string, void*>* registering = nullptr;

double HardwareSampleRate() {
    return outputRate;
}
int ResamplerSinc() {
    return resamplerSinc;
}
const char* ClientSettingsPath() {
    return settingsFolder.c_str();
}

void* GetFunc(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, kGetHardwareSampleRate) == 0) {
        return reinterpret_cast<void*>(&HardwareSampleRate);
    }
    if (std::strcmp(name, kGetResamplerSinc) == 0) return reinterpret_cast<void*>(&ResamplerSinc);
    if (std::strcmp(name, kGetIniFile) == 0) return &settingsObject;
    // Until a tagger has been set, this name is treated as unknown and null is returned.
    if (std::strcmp(name, kGetCreateFileTagger) == 0 && fileTagger.load()) {
        return reinterpret_cast<void*>(fileTagger.load());
    }
    if (std::strcmp(name, kGetClientSettingsPath) == 0) {
        return reinterpret_cast<void*>(&ClientSettingsPath);
    }
    return nullptr;
}

int Register(const char* name, void* record) {
    if (!name || !record) return 0;
    // Outside an entry call the record is accepted but not kept. A repeated name overwrites the
    // earlier record.
    if (registering) (*registering)[name] = record;
    return 1;
}

// One PluginInfo is shared by every library loaded, since it carries no pointer back to any one of
// them.
PluginInfo info{kPluginCallerVersion, 0, nullptr, &Register, &GetFunc};

}  // namespace

void SetOutputRate(double hz) {
    outputRate = hz;
}
void SetResamplerSinc(int points) {
    resamplerSinc = points;
}
void SetSettingsFile(const std::string& path) {
    settingsPath = path;
    settingsObject.path = settingsPath.c_str();
}
void SetSettingsFolder(const std::string& folder) {
    settingsFolder = folder;
}
void SetFileTagger(GetCreateFileTaggerFn createTagger) {
    fileTagger = createTagger;
}

std::string PluginPath(const std::string& name) {
    const char* dir = std::getenv("QUORVEL_BIN_DIR");
    return std::string(dir ? dir : QUORVEL_BIN_DIR_DEFAULT) + "/plugins/" + name + ".so";
}

PluginLibrary::PluginLibrary(const std::string& path, Unload unload) : unload_(unload) {
    module_ = kit::LoadModule(path);
    if (!module_) return;
    // A missing library or entry symbol leaves entryResult_ at 0, so loaded() is false.
    auto entry = reinterpret_cast<QuorvelPluginEntry>(kit::ModuleSymbol(module_, kPluginEntryName));
    if (!entry) return;
    registering = &records_;
    entryResult_ = entry(module_, &info);
    registering = nullptr;
}

PluginLibrary::~PluginLibrary() {
    // With kNever the code stays mapped, so objects the plugin created may outlive the
    // PluginLibrary.
    if (module_ && unload_ == Unload::kOnDestruction) kit::FreeModule(module_);
}

void* PluginLibrary::record(const std::string& name) const {
    const auto it = records_.find(name);
    return it == records_.end() ? nullptr : it->second;
}

}  // namespace quorvel::test_support
