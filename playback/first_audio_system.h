// The audio system a first start uses: the desktop's own sound server when one answers,
// so that the program plays there without a trip to the preferences.
#pragma once

#include <functional>
#include <string>

namespace playback {

// "PipeWire" when its output answers, else "PulseAudio" when that answers, else "ALSA".
std::string ChooseFirstAudioSystem(const std::function<bool(const char* systemName)>& answers);

// The plugin host's output of the system is registered and opens; it is closed again at
// once. UI thread.
bool HostOutputAnswers(const char* systemName);

}  // namespace playback
