// Scheduling priority for threads that must keep up with real time (the decoding thread).
#pragma once

namespace kit {

// Asks for a higher priority for the calling thread where the system grants one without
// privileges: a lower nice value when the user's limits allow it, else through the
// desktop's real-time service (RealtimeKit on the system bus). Goes on silently when
// neither is possible. May take a few hundred milliseconds when the bus is slow to answer.
void RaiseCurrentThreadPriority();

}  // namespace kit
