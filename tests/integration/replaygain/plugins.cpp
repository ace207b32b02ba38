/*
 * Loads the plugins into the host once per test process and writes FLAC tone files at a chosen
 * peak level. The UI recorder, settings folder and settings file handed to the host are statics,
 * so they outlive every test that plays through the plugins.
 */
#include "plugins.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/ui_services.h"
#include "plugin_host/plugin_host.h"
#include "settings/settings_file.h"

namespace replaygain_tests {

bool PluginsLoaded() {
    static const bool loaded = [] {
        static kit::RecordingUiServices ui;
        static quorvel::fixtures::TempDir folder;
        static SettingsFile settings(folder.file("quorvel.ini"));
        kit::SetUi(&ui);
        host::HostEnvironment env;
        const char* bin = std::getenv("QUORVEL_BIN_DIR");
        // Without QUORVEL_BIN_DIR the program folder is the working directory, "./".
        env.programFolder = std::string(bin ? bin : ".") + "/";
        env.settingsFolder = folder.path() + "/";
        env.settingsPath = settings.path();
        env.settingsObject = &settings;
        // The scan must not depend on the output's rate: this one differs from the files'.
        host::SetHardwareSampleRateQuery([] { return 48000.0; });
        // Loaded until the process ends.
        return host::LoadPlugins(env);
    }();
    return loaded;
}

std::string WriteLevelTone(const quorvel::fixtures::TempDir& dir, const std::string& name,
                           double dbfs, double seconds) {
    quorvel::fixtures::ToneSpec tone = quorvel::fixtures::Tone(44100, 2, 1000.0, seconds);
    // Peak dBFS to linear amplitude: -20 dBFS gives 10^-1 = 0.1, and -6 gives about 0.501.
    tone.amplitude = std::pow(10.0, dbfs / 20.0);
    const std::string path = dir.file(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return quorvel::fixtures::WriteFlacTone(path, tone) ? path : std::string();
}

}  // namespace replaygain_tests
