// The backend library's one export: the table the thin "ffmpeg" plugin calls.
extern "C" {
#include <libavutil/log.h>
}

#include "backend_api.h"
#include "ffmpeg_decoder.h"
#include "ffmpeg_tags.h"
#include "host_services.h"
#include "stereo_source.h"

namespace {

// Wraps the opened decoder in a StereoSource that resamples to the host's rate; an exception
// thrown while opening or building turns into null, so none crosses the C table.
quorvel::PcmSource* CreateSource(const char* path, quorvel::GetHardwareSampleRateFn outputRate,
                                 quorvel::GetIntSettingFn resamplerSinc) noexcept try {
    // With no rate callback the source could never choose an output rate, so the file is refused
    // before it is opened.
    if (!outputRate) return nullptr;
    std::unique_ptr<ffmpeg_backend::FfmpegDecoder> decoder =
        ffmpeg_backend::FfmpegDecoder::Open(path);
    if (!decoder) return nullptr;
    decoders::HostServices host;
    host.hardwareSampleRate = outputRate;
    host.resamplerSinc = resamplerSinc;
    return new decoders::StereoSource(std::move(decoder), host);
} catch (...) {
    return nullptr;
}

// The entries must follow QuorvelFfmpegBackend's field order, because aggregate initialization
// fills the fields by position.
const QuorvelFfmpegBackend kTable{
    ffmpeg_backend::kFfmpegBackendVersion,
    &CreateSource,
    &ffmpeg_backend::CreateTagReader,
    &ffmpeg_backend::CreatePictureReader,
    &ffmpeg_backend::ReadGainTags,
};

}  // namespace

// Default visibility lets dlsym find this by kBackendEntryName. The static local's initializer
// silences FFmpeg's log once per process, even when several threads make the first call.
extern "C" __attribute__((visibility("default"))) const QuorvelFfmpegBackend*
quorvel_ffmpeg_backend() {
    // The libraries' messages about damaged files would only fill the terminal.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    // The table has static storage, so the pointer stays valid for as long as the library is
    // loaded.
    return &kTable;
}
