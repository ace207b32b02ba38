// Loading shared libraries by UTF-8 path.
#pragma once

#include <string>

namespace kit {

using ModuleHandle = void*;

// Null when the library cannot be loaded.
ModuleHandle LoadModule(const std::string& path);
// The exported symbol, or null.
void* ModuleSymbol(ModuleHandle module, const char* name);
void FreeModule(ModuleHandle module);

}  // namespace kit
