// Registers the "PulseAudio" audio system: its announcement, its output and its settings
// page.
#include <quorvel_plugin.h>

#include "device_page.h"
#include "host_link.h"
#include "no_throw.h"
#include "pulse_connection.h"
#include "pulse_output.h"

namespace {

// A connection of its own, ended by its destructor when this returns; with no server only the
// default entry is listed. Each sink reads as its description, or its name when there is none,
// then the name in brackets, e.g. "Speakers (speaker_sink)".
std::vector<output_common::DeviceChoice> ListSinks() {
    std::vector<output_common::DeviceChoice> choices{{"", "Default sink"}};
    pulse_output::PulseConnection connection;
    if (!connection.Connect()) return choices;
    for (const pulse_output::SinkInfo& sink : connection.ListSinks()) {
        choices.push_back({sink.name, (sink.description.empty() ? sink.name : sink.description) +
                                          " (" + sink.name + ")"});
    }
    return choices;
}

quorvel::AnnouncementRecord device{"PulseAudio"};
using output_common::MakeOrNull;

quorvel::AudioStreamerRecord streamer{[]() {
    return MakeOrNull<quorvel::AudioOutput>([] { return new pulse_output::PulseOutput; });
}};
quorvel::AudioPropertiesRecord page{[]() {
    return MakeOrNull<quorvel::SettingsPage>([] {
        return new output_common::DevicePage({"PulseAudio output settings", "Sink:",
                                              pulse_output::kSection, pulse_output::kSinkKey, ""},
                                             ListSinks());
    });
}};

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    // Returns 1 only when all three registrations return 1, tried in order up to the first
    // failure; a missing info or Register, or any exception, gives 0.
    if (!info || !info->Register) return 0;
    output_common::SetHostLookup(info->GetFunc);
    const bool ok = info->Register("audio_device:PulseAudio", &device) == 1 &&
                    info->Register("audio_streamer:PulseAudio", &streamer) == 1 &&
                    info->Register("audio_properties:PulseAudio", &page) == 1;
    return ok ? 1 : 0;
} catch (...) {
    return 0;
}
