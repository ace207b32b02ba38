// Registers the WavPack decoder as a "pcmsrc".
#include <quorvel_plugin.h>

#include "decoder_plugin.h"
#include "wavpack_decoder.h"

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) {
    return decoders::RegisterDecoder<wavpack::WavpackDecoder>(info);
}
