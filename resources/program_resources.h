// The program's resource tables (dialog templates), registered with the kit once at
// start-up before the first window is created.
#pragma once

namespace res {

void RegisterProgramResources();

}  // namespace res
