// The host functions a decoder plugin uses, looked up once in its entry point.
#pragma once

#include <quorvel_plugin.h>

namespace decoders {

struct HostServices {
    quorvel::GetHardwareSampleRateFn hardwareSampleRate = nullptr;
    quorvel::GetIntSettingFn resamplerSinc = nullptr;  // may be null: 64 points then

    // Null members where the host offers nothing under the name.
    static HostServices Lookup(const quorvel::PluginInfo& info);
    // 0 when the host has no output (or no such function).
    double outputRate() const;
    int sincPoints() const;
};

}  // namespace decoders
