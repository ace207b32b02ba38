// Registers the WavPack decoder as a "pcmsrc".
#include <quorvel_plugin.h>

#include "host_services.h"
#include "stereo_source.h"
#include "wavpack_decoder.h"

namespace {

// Written once by the entry point, before any factory can run; read-only afterwards.
decoders::HostServices host;

// No exception may leave the plugin: a failure of any kind means "cannot open".
quorvel::PcmSource* CreatePcmSource(const char* path) noexcept try {
    std::unique_ptr<wavpack::WavpackDecoder> decoder = wavpack::WavpackDecoder::Open(path);
    if (!decoder) return nullptr;
    return new decoders::StereoSource(std::move(decoder), host);
} catch (...) {
    return nullptr;
}

quorvel::PcmSourceRecord record{nullptr, &CreatePcmSource};

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    if (!info || !info->Register) return 0;
    host = decoders::HostServices::Lookup(*info);
    // Without the output rate a source could not know what to deliver.
    if (!host.hardwareSampleRate) return 0;
    return info->Register(quorvel::kPcmSourceName, &record) == 1 ? 1 : 0;
} catch (...) {
    return 0;
}
