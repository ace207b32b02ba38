// Registers the Ogg Vorbis decoder as a "pcmsrc".
#include <quorvel_plugin.h>

#include "decoder_plugin.h"
#include "vorbis_decoder.h"

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) {
    return decoders::RegisterDecoder<vorbis::VorbisDecoder>(info);
}
