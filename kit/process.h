// Facts about the running process.
#pragma once

#include <string>

namespace kit {

// The executable's own absolute path (UTF-8), links resolved; empty when unknown.
std::string ExecutablePath();

}  // namespace kit
