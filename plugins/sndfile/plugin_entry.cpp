// Registers the WAV, AIFF and Wave64 decoder as a "pcmsrc".
#include <quorvel_plugin.h>

#include "decoder_plugin.h"
#include "sndfile_decoder.h"

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) {
    return decoders::RegisterDecoder<sndfile::SndfileDecoder>(info);
}
