// What every decoder plugin's entry point does: register one "pcmsrc" whose factory opens
// a file with `Decoder::Open(path)` (null when the file is not the decoder's) and serves it
// as stereo at the output rate through a StereoSource.
//
//     QUORVEL_PLUGIN_ENTRY(void*, quorvel::PluginInfo* info) {
//         return decoders::RegisterDecoder<flac::FlacDecoder>(info);
//     }
#pragma once

#include <quorvel_plugin.h>

#include <memory>

#include "host_services.h"
#include "stereo_source.h"

namespace decoders {

template <class Decoder>
class DecoderRegistration {
  public:
    // 1 when the record is registered, else 0 (also without an output rate to convert to).
    static int Register(quorvel::PluginInfo* info) noexcept try {
        if (!info || !info->Register) return 0;
        host_ = HostServices::Lookup(*info);
        // Without the output rate a source could not know what to deliver.
        if (!host_.hardwareSampleRate) return 0;
        return info->Register(quorvel::kPcmSourceName, &record_) == 1 ? 1 : 0;
    } catch (...) {
        return 0;
    }

  private:
    // No exception may leave the plugin: a failure of any kind means "cannot open".
    static quorvel::PcmSource* Create(const char* path) noexcept try {
        std::unique_ptr<Decoder> decoder = Decoder::Open(path);
        if (!decoder) return nullptr;
        return new StereoSource(std::move(decoder), host_);
    } catch (...) {
        return nullptr;
    }

    // Written once by the entry point, before any factory can run; read-only afterwards.
    static inline HostServices host_;
    static inline quorvel::PcmSourceRecord record_{nullptr, &Create};
};

template <class Decoder>
int RegisterDecoder(quorvel::PluginInfo* info) noexcept {
    return DecoderRegistration<Decoder>::Register(info);
}

}  // namespace decoders
