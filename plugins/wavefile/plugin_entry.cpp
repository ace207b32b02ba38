// Registers the "WaveFile" and "Null" outputs: for each, the announcement, the output
// factory and the settings-page factory.
#include <quorvel_plugin.h>

#include <string>

#include "host_links.h"
#include "outputs.h"
#include "settings_page.h"

namespace {

using wavefile::OutputKind;

quorvel::AnnouncementRecord waveFileDevice{"WaveFile"};
quorvel::AnnouncementRecord nullDevice{"Null"};
quorvel::AudioStreamerRecord waveFileStreamer{
    []() -> quorvel::AudioOutput* { return new wavefile::WaveFileOutput; }};
quorvel::AudioStreamerRecord nullStreamer{
    []() -> quorvel::AudioOutput* { return new wavefile::NullOutput; }};
quorvel::AudioPropertiesRecord waveFilePage{[]() -> quorvel::SettingsPage* {
    return new wavefile::OutputSettingsPage(OutputKind::kWaveFile);
}};
quorvel::AudioPropertiesRecord nullPage{
    []() -> quorvel::SettingsPage* { return new wavefile::OutputSettingsPage(OutputKind::kNull); }};

bool RegisterSystem(quorvel::PluginInfo* info, const std::string& system, void* device,
                    void* streamer, void* page) {
    return info->Register(("audio_device:" + system).c_str(), device) == 1 &&
           info->Register(("audio_streamer:" + system).c_str(), streamer) == 1 &&
           info->Register(("audio_properties:" + system).c_str(), page) == 1;
}

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) {
    if (!info || !info->Register) return 0;
    wavefile::SetHostLookup(info->GetFunc);
    const bool ok =
        RegisterSystem(info, "WaveFile", &waveFileDevice, &waveFileStreamer, &waveFilePage) &&
        RegisterSystem(info, "Null", &nullDevice, &nullStreamer, &nullPage);
    return ok ? 1 : 0;
}
