// Registers the MPEG audio decoder as a "pcmsrc".
#include <quorvel_plugin.h>

#include "decoder_plugin.h"
#include "mpeg_decoder.h"

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) {
    return decoders::RegisterDecoder<mpeg::MpegDecoder>(info);
}
