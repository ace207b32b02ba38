// Registers the "WaveFile" and "Null" outputs: for each, the announcement, the output
// factory and the settings-page factory.
#include <quorvel_plugin.h>

#include <string>

#include "host_links.h"
#include "no_throw.h"
#include "outputs.h"
#include "settings_page.h"

namespace {

using output_common::MakeOrNull;
using wavefile::OutputKind;

quorvel::AnnouncementRecord waveFileDevice{"WaveFile"};
quorvel::AnnouncementRecord nullDevice{"Null"};
quorvel::AudioStreamerRecord waveFileStreamer{
    []() { return MakeOrNull<quorvel::AudioOutput>([] { return new wavefile::WaveFileOutput; }); }};
quorvel::AudioStreamerRecord nullStreamer{
    []() { return MakeOrNull<quorvel::AudioOutput>([] { return new wavefile::NullOutput; }); }};
quorvel::AudioPropertiesRecord waveFilePage{[]() {
    // These records are globals because their addresses are handed to the host in Register and
    // must stay valid while the plugin is loaded.
    return MakeOrNull<quorvel::SettingsPage>(
        [] { return new wavefile::OutputSettingsPage(OutputKind::kWaveFile); });
}};
quorvel::AudioPropertiesRecord nullPage{[]() {
    return MakeOrNull<quorvel::SettingsPage>(
        [] { return new wavefile::OutputSettingsPage(OutputKind::kNull); });
}};

bool RegisterSystem(quorvel::PluginInfo* info, const std::string& system, void* device,
                    void* streamer, void* page) {
    // The && stops at the first registration that does not return 1, so a system is left partly
    // registered only up to that point; keys read e.g. "audio_device:WaveFile".
    return info->Register(("audio_device:" + system).c_str(), device) == 1 &&
           info->Register(("audio_streamer:" + system).c_str(), streamer) == 1 &&
           info->Register(("audio_properties:" + system).c_str(), page) == 1;
}

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    if (!info || !info->Register) return 0;
    // Set before any registration, so every output and page the host creates later can already
    // reach the host services.
    wavefile::SetHostLookup(info->GetFunc);
    const bool ok =
        RegisterSystem(info, "WaveFile", &waveFileDevice, &waveFileStreamer, &waveFilePage) &&
        RegisterSystem(info, "Null", &nullDevice, &nullStreamer, &nullPage);
    return ok ? 1 : 0;
} catch (...) {
    // Any exception, such as a failed string allocation, ends here and reports failure instead of
    // leaving the plugin.
    return 0;
}
