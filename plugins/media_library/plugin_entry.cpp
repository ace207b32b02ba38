// Registers the media library: its presence also shows the preferences' media library page.
#include <quorvel_media_library.h>
#include <quorvel_plugin.h>

#include "library.h"

namespace {

// Set by the entry point; until then HostFunction finds nothing and Open returns null.
quorvel::PluginInfo* host = nullptr;

template <class Fn>
Fn HostFunction(const char* name) {
    // Looks a host function up by name and casts it to `Fn`; null when there is no host or no
    // lookup.
    return host && host->GetFunc ? reinterpret_cast<Fn>(host->GetFunc(name)) : nullptr;
}

quorvel::MediaLibrary* Open() noexcept try {
    const auto settingsPath =
        HostFunction<quorvel::GetClientSettingsPathFn>(quorvel::kGetClientSettingsPath);
    const auto createTagger =
        HostFunction<quorvel::GetCreateFileTaggerFn>(quorvel::kGetCreateFileTagger);
    const char* folder = settingsPath ? settingsPath() : nullptr;
    // A missing or empty settings folder, or no tagger factory, gives no library.
    if (!folder || !*folder || !createTagger) return nullptr;
    std::string path = folder;
    // The separator is added only when missing, so "/cfg" and "/cfg/" both give
    // "/cfg/quorvel_library.db".
    if (path.back() != '/') path += '/';
    return media_library::Library::Open(path + "quorvel_library.db", createTagger);
} catch (...) {
    return nullptr;  // out of memory, or a thread that cannot start
}

const quorvel::MediaLibraryRecord record{quorvel::kMediaLibraryPrefix, &Open};

}  // namespace

QUORVEL_PLUGIN_ENTRY(void*, quorvel::PluginInfo* info) {
    host = info;
    return info && info->Register &&
           info->Register(quorvel::kMediaLibraryPrefix, const_cast<quorvel::MediaLibraryRecord*>(&record));
}
