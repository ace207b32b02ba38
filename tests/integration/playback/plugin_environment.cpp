#include "plugin_environment.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "plugin_host/plugin_host.h"

namespace playback_integration {

PluginEnvironment& PluginEnvironment::Get() {
    static PluginEnvironment environment;
    return environment;
}

PluginEnvironment::PluginEnvironment() {
    namespace fs = std::filesystem;
    folder_ =
        (fs::temp_directory_path() / ("quorvel_engine_" + std::to_string(std::random_device{}())))
            .string() +
        "/";
    fs::create_directories(folder_);
    settings_ = std::make_unique<SettingsFile>(folder_ + "quorvel.ini");
    kit::SetUi(&ui_);

    const char* bin = std::getenv("QUORVEL_BIN_DIR");
    host::HostEnvironment env;
    env.programFolder = std::string(bin ? bin : ".") + "/";
    env.settingsFolder = folder_;
    env.settingsPath = settings_->path();
    env.settingsObject = settings_.get();
    loaded_ = host::LoadPlugins(env);
    // The plugins stay loaded until the process ends: objects they created may live in
    // static storage of other tests' fixtures until then.
}

}  // namespace playback_integration
