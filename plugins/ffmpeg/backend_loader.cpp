/*
 * Finds the folder of the plugin's own file with dladdr, opens the backend library at a fixed path
 * below it and takes the table from its exported entry point. Backend() does this at most once per
 * process and keeps the result, a null from a failure included. A table with another version or
 * any null function is refused, and its library is closed again.
 */
#include "backend_loader.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace ffmpeg_plugin {
namespace {

// The folder of this plugin's file, ending in "/"; "" when it cannot be told.
std::string OwnFolder() {
    Dl_info info{};
    // dladdr on a function of this library reports the file this library was loaded from, not the
    // executable's.
    if (dladdr(reinterpret_cast<const void*>(&Backend), &info) == 0 || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // Keeping the trailing slash lets Load append the relative path directly: "/opt/x/plugins/" +
    // "ffmpeg/quorvel_ffmpeg_backend.so".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const QuorvelFfmpegBackend* Load() {
    const std::string folder = OwnFolder();
    if (folder.empty()) return nullptr;
    const std::string path = folder + ffmpeg_backend::kBackendRelativePath;
    // RTLD_NOW resolves every symbol at load, so a missing FFmpeg dependency fails here and not at
    // a first call. RTLD_LOCAL keeps the backend's symbols out of the global namespace.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto entry =
        reinterpret_cast<QuorvelFfmpegBackendFn>(dlsym(library, ffmpeg_backend::kBackendEntryName));
    const QuorvelFfmpegBackend* table = entry ? entry() : nullptr;
    if (!table || table->version != ffmpeg_backend::kFfmpegBackendVersion ||
        !table->createSource || !table->createTagReader || !table->createPictureReader ||
        !table->readGainTags) {
        // Closing is possible here because the backend has not yet created any object.
        dlclose(library);
        return nullptr;
    }
    return table;
}

}  // namespace

const QuorvelFfmpegBackend* Backend() {
    static std::once_flag once;
    static const QuorvelFfmpegBackend* table = nullptr;
    // call_once makes concurrent first callers wait for a single Load. A failed Load is never
    // retried.
    std::call_once(once, [] { table = Load(); });
    return table;
}

}  // namespace ffmpeg_plugin
