#include "outputs.h"

namespace wavefile {

bool WaveFileOutput::prepare(const OutputSettings& settings) {
    path_ = settings.path;
    // Creating the file now tells the user at once when the path is unusable; it stays an
    // empty but valid WAV file until playback starts.
    const bool created = writer_.begin(path_, settings.sampleRate, kChannels);
    writer_.finish();
    return created;
}

void WaveFileOutput::beginStream(int sampleRate) {
    // A failure here (the folder vanished since open) leaves the writer closed: the output
    // still runs at its pace and the audio is dropped.
    writer_.begin(path_, sampleRate, kChannels);
}

void WaveFileOutput::consume(const double* interleaved, int frames) {
    writer_.append(interleaved, frames);
}

void WaveFileOutput::endStream() {
    writer_.finish();
}

}  // namespace wavefile
