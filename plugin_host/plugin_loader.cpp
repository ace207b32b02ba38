// Loading and unloading the plugin libraries.
#include <string>
#include <vector>

#include "kit/dirscan.h"
#include "kit/module.h"
#include "kit/ui_services.h"
#include "plugin_host/host_functions.h"
#include "plugin_host/plugin_host.h"
#include "plugin_host/plugin_tables.h"

namespace host {

namespace {

// The one record every entry point receives; plugins may keep its address.
quorvel::PluginInfo g_pluginInfo{};

const char kNoPluginText[] = "Quorvel could not find any plugin. Press OK to exit Quorvel.";
const char kLibraryErrorText[] = "Quorvel could not load the following library:\n\n";
const char kPluginErrorText[] = "Quorvel could not load the following plugin:\n\n";
const char kContinueText[] = "\nPress OK to continue with limited functionality.";

// The messages are formatted into fixed buffers of `bufferSize` bytes: keep what fits with
// its terminating zero, without cutting a UTF-8 character in half.
std::string Limited(std::string text, size_t bufferSize) {
    if (text.size() < bufferSize) return text;
    size_t end = bufferSize - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

size_t NameStart(const std::string& path) {
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The extension is the text from the last "." after the last separator; it must be ".so"
// exactly, so "x.SO" and "x.so.bak" are not plugins.
bool HasPluginExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < NameStart(path)) return false;
    return path.compare(dot, std::string::npos, ".so") == 0;
}

// The plugin files of `folder` (ending in "/") in the order the file system lists them.
std::vector<std::string> FindPluginFiles(const std::string& folder) {
    std::vector<kit::DirEntry> entries;
    std::vector<std::string> paths;
    if (!kit::ScanDirectory(folder, entries)) return paths;
    std::string prefix = folder.substr(0, folder.size() - 1) + "/";
    for (const kit::DirEntry& entry : entries) {
        if (entry.isDirectory) continue;
        std::string path = prefix + entry.name;
        if (HasPluginExtension(path)) paths.push_back(std::move(path));
    }
    return paths;
}

void LoadLibraries(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (kit::ModuleHandle module = kit::LoadModule(path)) {
            Modules()[path] = module;
        } else {
            kit::Ui().MessageBox(nullptr, "Library error", Limited(kLibraryErrorText + path, 1024));
        }
    }
}

// Runs the entry points in path order and names every plugin that failed in one box.
void RunEntryPoints() {
    std::string failures = kPluginErrorText;
    bool failed = false;
    for (const auto& [path, module] : Modules()) {
        auto entry = reinterpret_cast<QuorvelPluginEntry>(
            kit::ModuleSymbol(module, quorvel::kPluginEntryName));
        if (!entry || entry(module, &g_pluginInfo) == 0) {
            // A failed module stays loaded and keeps what it registered.
            failures += Limited(path.substr(NameStart(path)) + "\n", 2048);
            failed = true;
        }
    }
    if (failed) kit::Ui().MessageBox(nullptr, "Plugin error", failures + kContinueText);
}

}  // namespace

bool LoadPlugins(const HostEnvironment& env) {
    g_pluginInfo.callerVersion = quorvel::kPluginCallerVersion;
    g_pluginInfo.Register = &Register;
    g_pluginInfo.GetFunc = &GetFunc;
    RegisterHostFunctions(env);

    std::vector<std::string> paths = FindPluginFiles(env.programFolder + "plugins/");
    if (paths.empty()) {
        kit::Ui().MessageBox(nullptr, "Plugin error", kNoPluginText);
        return false;
    }
    LoadLibraries(paths);
    RunEntryPoints();
    return true;
}

void UnloadPlugins() {
    for (const auto& entry : Modules()) kit::FreeModule(entry.second);
    Modules().clear();
    Registrations().clear();
    HostFunctions().clear();
}

}  // namespace host
