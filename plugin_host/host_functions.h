// The services the host offers plugins by name through GetFunc.
#pragma once

#include "plugin_host/plugin_host.h"

namespace host {

// Keeps a copy of `env` for the host functions and inserts the nine functions into the
// HostFunctionTable, in their fixed order.
void RegisterHostFunctions(const HostEnvironment& env);

}  // namespace host
