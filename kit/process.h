// Facts about the running process.
#pragma once

#include <string>

namespace kit {

// The executable's own absolute path (UTF-8), links resolved; empty when unknown.
std::string ExecutablePath();

// The process's current folder (UTF-8); empty when unknown (it was removed, say).
std::string CurrentFolder();

}  // namespace kit
