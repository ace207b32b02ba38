// Registers the catch-all decoder ("pcmsrc"), tag reader ("tagger"), cover reader ("apic")
// and ReplayGain reader ("rgain") for every format FFmpeg reads that no dedicated plugin
// owns. Each factory first sniffs the file here, without FFmpeg, so that the files of the
// dedicated plugins never cause the backend to be loaded.
#include <quorvel_plugin.h>

#include "backend_loader.h"
#include "host_services.h"
#include "media_format.h"
#include "regular_file.h"

namespace {

// Written once by the entry point, before any factory can run; read-only afterwards.
decoders::HostServices host;

// True when `path` is a regular file whose format `dedicated` does not claim.
bool Unclaimed(const char* path, bool (*dedicated)(media_format::Format)) {
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    return file.isOpen() && !dedicated(media_format::SniffFormat(file));
}

// No exception may leave the plugin: a failure of any kind means "cannot open".
quorvel::PcmSource* CreatePcmSource(const char* path) noexcept try {
    if (!Unclaimed(path, &media_format::HasDedicatedDecoder)) return nullptr;
    const QuorvelFfmpegBackend* backend = ffmpeg_plugin::Backend();
    if (!backend) return nullptr;
    return backend->createSource(path, host.hardwareSampleRate, host.resamplerSinc);
} catch (...) {
    return nullptr;
}

quorvel::TagReader* CreateTagReader(const char* path) noexcept try {
    if (!Unclaimed(path, &media_format::HasDedicatedTagReader)) return nullptr;
    const QuorvelFfmpegBackend* backend = ffmpeg_plugin::Backend();
    return backend ? backend->createTagReader(path) : nullptr;
} catch (...) {
    return nullptr;
}

quorvel::PictureReader* CreatePictureReader(const char* path) noexcept try {
    if (!Unclaimed(path, &media_format::HasDedicatedTagReader)) return nullptr;
    const QuorvelFfmpegBackend* backend = ffmpeg_plugin::Backend();
    return backend ? backend->createPictureReader(path) : nullptr;
} catch (...) {
    return nullptr;
}

int ReadGainTags(const char* path, quorvel::GainTags* out) noexcept try {
    if (!Unclaimed(path, &media_format::HasDedicatedTagReader)) return 0;
    const QuorvelFfmpegBackend* backend = ffmpeg_plugin::Backend();
    return backend ? backend->readGainTags(path, out) : 0;
} catch (...) {
    return 0;
}

quorvel::PcmSourceRecord sourceRecord{nullptr, &CreatePcmSource};
quorvel::TaggerRecord taggerRecord{&CreateTagReader};
quorvel::PictureReaderRecord pictureRecord{&CreatePictureReader};
quorvel::GainReaderRecord gainRecord{&ReadGainTags};

}  // namespace

QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    if (!info || !info->Register) return 0;
    host = decoders::HostServices::Lookup(*info);
    // Without the output rate a source could not know what to deliver.
    if (!host.hardwareSampleRate) return 0;
    return info->Register(quorvel::kPcmSourceName, &sourceRecord) == 1 &&
                   info->Register(quorvel::kTaggerName, &taggerRecord) == 1 &&
                   info->Register(quorvel::kPictureReaderName, &pictureRecord) == 1 &&
                   info->Register(quorvel::kGainReaderName, &gainRecord) == 1
               ? 1
               : 0;
} catch (...) {
    return 0;
}
