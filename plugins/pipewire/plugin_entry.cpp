// Registers the "PipeWire" audio system: its announcement, its output and its settings page.
#include <quorvel_plugin.h>

#include "device_page.h"
#include "host_link.h"
#include "no_throw.h"
#include "pipewire_connection.h"
#include "pipewire_output.h"

namespace {

// The first choice, "", stands for the server's default sink and is the only one when no server
// answers. Using the shared connection spares the page a connection of its own; a sink without a
// description is shown by its name.
std::vector<output_common::DeviceChoice> ListSinks() {
    std::vector<output_common::DeviceChoice> choices{{"", "Default"}};
    const auto connection = pipewire_output::SharedConnection();
    if (!connection) return choices;
    for (const pipewire_output::SinkInfo& sink : connection->Query().sinks) {
        choices.push_back({sink.name, sink.description.empty() ? sink.name : sink.description});
    }
    return choices;
}

quorvel::AnnouncementRecord device{"PipeWire"};
using output_common::MakeOrNull;

quorvel::AudioStreamerRecord streamer{[]() {
    // MakeOrNull wraps the construction of each new output.
    return MakeOrNull<quorvel::AudioOutput>([] { return new pipewire_output::PipeWireOutput; });
}};
quorvel::AudioPropertiesRecord page{[]() {
    return MakeOrNull<quorvel::SettingsPage>([] {
        return new output_common::DevicePage({"PipeWire output settings", "Sink:",
                                              pipewire_output::kSection,
                                              pipewire_output::kNodeKey, ""},
                                             ListSinks());
    });
}};

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    // Returns 1 only when all three registrations return 1; they run in order and stop at the
    // first failure, and a missing info, a missing Register or any exception gives 0.
    if (!info || !info->Register) return 0;
    output_common::SetHostLookup(info->GetFunc);
    // Without GetFunc the lost reporter stays null and losses are not reported.
    if (info->GetFunc) {
        pipewire_output::SetLostReporter(
            reinterpret_cast<quorvel::OutputLostFn>(info->GetFunc(quorvel::kOutputLost)));
    }
    const bool ok = info->Register("audio_device:PipeWire", &device) == 1 &&
                    info->Register("audio_streamer:PipeWire", &streamer) == 1 &&
                    info->Register("audio_properties:PipeWire", &page) == 1;
    return ok ? 1 : 0;
} catch (...) {
    return 0;
}
