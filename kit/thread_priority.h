// Scheduling priority for threads that must keep up with real time (the decoding thread),
// and for background loaders that must not hold up the interface.
#pragma once

namespace kit {

// Asks for a higher priority for the calling thread where the system grants one without
// privileges: a lower nice value when the user's limits allow it, else through the
// desktop's real-time service (RealtimeKit on the system bus). Goes on silently when
// neither is possible. May take a few hundred milliseconds when the bus is slow to answer.
void RaiseCurrentThreadPriority();

}  // namespace kit

namespace kit {

// Gives the calling thread a lower priority than the interface's (a higher nice value),
// so that a background loader never competes with the user-interface thread for a core.
// Goes on silently when the system refuses.
void LowerCurrentThreadPriority();

}  // namespace kit
