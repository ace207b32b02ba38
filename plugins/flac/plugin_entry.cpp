// Registers the FLAC decoder as a "pcmsrc".
#include <quorvel_plugin.h>

#include "decoder_plugin.h"
#include "flac_decoder.h"

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) {
    return decoders::RegisterDecoder<flac::FlacDecoder>(info);
}
