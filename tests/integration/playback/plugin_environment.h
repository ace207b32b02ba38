// The real plugins of the program folder, loaded once for the whole test program, with a
// settings file of its own that tests write their choices into.
#pragma once

#include <memory>
#include <string>

#include "kit/ui_services.h"
#include "settings/settings_file.h"

namespace playback_integration {

class PluginEnvironment {
  public:
    // Loads the plugins on first use; later calls return the same environment.
    static PluginEnvironment& Get();

    SettingsFile& settings() { return *settings_; }
    const std::string& folder() const { return folder_; }
    kit::RecordingUiServices& ui() { return ui_; }
    bool loaded() const { return loaded_; }

  private:
    PluginEnvironment();

    std::string folder_;
    std::unique_ptr<SettingsFile> settings_;
    kit::RecordingUiServices ui_;
    bool loaded_ = false;
};

}  // namespace playback_integration
