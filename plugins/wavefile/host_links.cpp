/*
 * Keeps the host's name lookup and turns two host services into std::string paths, giving "" when
 * the lookup, the service or its answer is missing.
 */
#include "host_links.h"

namespace wavefile {
namespace {

void* (*hostLookup)(const char* name) = nullptr;

void* Lookup(const char* name) {
    return hostLookup ? hostLookup(name) : nullptr;
}

}  // namespace

void SetHostLookup(void* (*getFunc)(const char* name)) {
    hostLookup = getFunc;
}

std::string SettingsFile() {
    const char* path = quorvel::SettingsFilePath(Lookup("GetIniFile"));
    return path ? path : "";
}

std::string SettingsFolder() {
    // A missing lookup or service leaves fn null, so the folder comes back empty instead of a call
    // through null.
    auto fn = reinterpret_cast<quorvel::GetClientSettingsPathFn>(Lookup("GetClientSettingsPath"));
    const char* folder = fn ? fn() : nullptr;
    return folder ? folder : "";
}

}  // namespace wavefile
