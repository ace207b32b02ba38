// The playback devices ALSA knows of, for the settings page.
#pragma once

#include <vector>

#include "device_page.h"

namespace alsa_output {

// "default" first, then every PCM that can play, as ALSA names and describes it.
std::vector<output_common::DeviceChoice> ListPlaybackDevices();

}  // namespace alsa_output
