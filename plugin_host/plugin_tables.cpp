#include "plugin_host/plugin_tables.h"

namespace host {

PluginModuleTable& Modules() {
    static PluginModuleTable table;
    return table;
}

HostFunctionTable& HostFunctions() {
    static HostFunctionTable table;
    return table;
}

RegistrationTable& Registrations() {
    static RegistrationTable table;
    return table;
}

int Register(const char* name, void* record) {
    if (!name || !record) return 0;
    // Registering a record again replaces its name: it is then found only under the new one.
    Registrations()[reinterpret_cast<std::intptr_t>(record)] = name;
    return 1;
}

void* GetFunc(const char* name) {
    if (!name) return nullptr;
    const HostFunctionTable& table = HostFunctions();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

}  // namespace host
