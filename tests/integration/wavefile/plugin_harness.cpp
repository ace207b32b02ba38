#include "plugin_harness.h"

#include <gtest/gtest.h>

#include "plugin_library.h"

namespace wavefile_test {
namespace {

using quorvel::test_support::PluginLibrary;
using quorvel::test_support::PluginPath;

const PluginLibrary& Plugin() {
    // Kept loaded for the whole process: the plugin's objects and Qt widgets may outlive a
    // single test's scope only by a little, never past exit.
    static const PluginLibrary library(PluginPath("wavefile"), PluginLibrary::Unload::kNever);
    return library;
}

}  // namespace

void PluginHarness::Use(const std::string& folder, const std::string& ini) {
    quorvel::test_support::SetSettingsFolder(folder);
    quorvel::test_support::SetSettingsFile(ini);
    ASSERT_EQ(Plugin().entryResult(), 1) << PluginPath("wavefile");
}

void* PluginHarness::Record(const std::string& name) {
    return Plugin().record(name);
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

}  // namespace wavefile_test
