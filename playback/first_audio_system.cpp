#include "playback/first_audio_system.h"

#include <memory>

#include "playback/audio_system.h"
#include "plugin_host/plugin_host.h"

namespace playback {

std::string ChooseFirstAudioSystem(const std::function<bool(const char* systemName)>& answers) {
    // A native server first; ALSA's "default" device is the fallback that always exists.
    for (const char* name : {"PipeWire", "PulseAudio"}) {
        if (answers && answers(name)) return name;
    }
    return kDefaultAudioSystemName;
}

bool HostOutputAnswers(const char* systemName) {
    std::unique_ptr<quorvel::AudioOutput> output(host::CreateAudioStreamer(systemName));
    if (!output) return false;
    const bool opened = output->open();
    output->close();
    return opened;
}

}  // namespace playback
