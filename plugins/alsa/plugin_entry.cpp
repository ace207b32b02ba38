// Registers the "ALSA" audio system: its announcement, its output and its settings page.
#include <quorvel_plugin.h>

#include "alsa_output.h"
#include "device_list.h"
#include "device_page.h"
#include "host_link.h"
#include "no_throw.h"

namespace {

// Registered under "audio_device:ALSA"; the records are namespace-scope objects, so their
// addresses stay valid for as long as the library is loaded.
quorvel::AnnouncementRecord device{"ALSA"};
using output_common::MakeOrNull;

// Each call makes a new AlsaOutput; MakeOrNull turns a throwing constructor into a null result for
// the host.
quorvel::AudioStreamerRecord streamer{
    []() { return MakeOrNull<quorvel::AudioOutput>([] { return new alsa_output::AlsaOutput; }); }};
// ListPlaybackDevices runs inside the factory, so each new page gets the devices present at that
// moment, along with the buffer and period fields and their ranges.
quorvel::AudioPropertiesRecord page{[]() {
    return MakeOrNull<quorvel::SettingsPage>([] {
        return new output_common::DevicePage(
            {"ALSA output settings",
             "Device:",
             alsa_output::kSection,
             alsa_output::kDeviceKey,
             alsa_output::kDefaultDevice,
             {{"Buffer (ms):", alsa_output::kBufferKey, alsa_output::kDefaultBufferMs,
               alsa_output::kMinBufferMs, alsa_output::kMaxBufferMs},
              {"Period (ms):", alsa_output::kPeriodKey, alsa_output::kDefaultPeriodMs,
               alsa_output::kMinPeriodMs, alsa_output::kMaxPeriodMs}}},
            alsa_output::ListPlaybackDevices());
    });
}};

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    if (!info || !info->Register) return 0;
    // Set before any record is registered, because outputs and pages created through these records
    // read settings through this lookup.
    output_common::SetHostLookup(info->GetFunc);
    // The && chain stops at the first registration that is refused, and the entry then returns 0.
    const bool ok = info->Register("audio_device:ALSA", &device) == 1 &&
                    info->Register("audio_streamer:ALSA", &streamer) == 1 &&
                    info->Register("audio_properties:ALSA", &page) == 1;
    return ok ? 1 : 0;
} catch (...) {
    // No exception may leave the entry point; any failure is reported as 0.
    return 0;
}
