/*
 * Builds the device list for the ALSA settings page from ALSA's PCM name hints: a fixed "default"
 * entry first, then each hinted PCM that is not input-only, labelled by its description with its
 * name in brackets. Each hint string is copied and freed as it is read, and the hint array is
 * freed after the loop.
 */
#include "device_list.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <string>

namespace alsa_output {
namespace {

// Takes ownership of a hint string.
std::string TakeHint(char* text) {
    // The string from snd_device_name_get_hint is malloc'd, so it is copied before free; a missing
    // hint (null) becomes "".
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

}  // namespace

std::vector<output_common::DeviceChoice> ListPlaybackDevices() {
    std::vector<output_common::DeviceChoice> devices{{"default", "Default device (default)"}};
    void** hints = nullptr;
    // When ALSA cannot list hints, the list holds only "default".
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return devices;
    for (void** hint = hints; *hint; ++hint) {
        const std::string name = TakeHint(snd_device_name_get_hint(*hint, "NAME"));
        const std::string io = TakeHint(snd_device_name_get_hint(*hint, "IOID"));
        std::string description = TakeHint(snd_device_name_get_hint(*hint, "DESC"));
        // A PCM with no IOID both plays and records, so only "Input" excludes one; "default" is
        // skipped because it is already first.
        if (name.empty() || name == "default" || io == "Input") continue;
        for (char& c : description) {
            if (c == '\n') c = ' ';
        }
        // E.g. name "hw:CARD=PCH,DEV=0" with description "HDA Intel PCH\nALC892 Analog" shows as
        // "HDA Intel PCH ALC892 Analog (hw:CARD=PCH,DEV=0)".
        devices.push_back({name, description.empty() ? name : description + " (" + name + ")"});
    }
    snd_device_name_free_hint(hints);
    return devices;
}

}  // namespace alsa_output
