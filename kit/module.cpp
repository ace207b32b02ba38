#include "kit/module.h"

#include <dlfcn.h>

namespace kit {

ModuleHandle LoadModule(const std::string& path) {
    // RTLD_LOCAL keeps one plugin's symbols from resolving another's.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
    return module && name ? dlsym(module, name) : nullptr;
}

void FreeModule(ModuleHandle module) {
    if (module) dlclose(module);
}

}  // namespace kit
