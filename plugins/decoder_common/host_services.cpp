/*
 * Fetches the host's output-rate and resampler-setting functions by name once, and wraps them so
 * that a missing function gives a fallback: an output rate of 0, or 64 sinc points.
 */
#include "host_services.h"

namespace decoders {

HostServices HostServices::Lookup(const quorvel::PluginInfo& info) {
    HostServices services;
    if (!info.GetFunc) return services;
    services.hardwareSampleRate =
        reinterpret_cast<quorvel::GetHardwareSampleRateFn>(info.GetFunc("GetHardwareSampleRate"));
    services.resamplerSinc =
        reinterpret_cast<quorvel::GetIntSettingFn>(info.GetFunc("GetResamplerSinc"));
    return services;
}

double HostServices::outputRate() const {
    const double rate = hardwareSampleRate ? hardwareSampleRate() : 0.0;
    // A zero or negative rate from the host is reported as 0, the same as no function.
    return rate > 0 ? rate : 0.0;
}

int HostServices::sincPoints() const {
    return resamplerSinc ? resamplerSinc() : 64;
}

}  // namespace decoders
