// Whether files can be read, asked without reading them.
#pragma once

#include <string>
#include <vector>

namespace kit {

// True when `path` (UTF-8) names a regular file that this process may open for reading.
// A folder, a pipe or a device is "cannot open" and is never opened, so asking never waits
// and never disturbs a device; a file that exists but is not readable counts as
// unreadable. Safe from any thread.
bool CanOpenForReading(const std::string& path);

// The same answer for many paths, one flag per path (1: readable). The queries go to the
// kernel in batches through an io_uring where the system has one, else they are spread
// over the processor's cores: on a network or a slow disk they mostly wait. Returns when
// all are done.
std::vector<char> CanOpenForReading(const std::vector<std::string>& paths);

}  // namespace kit
