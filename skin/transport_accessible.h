// What screen readers and other accessibility clients see of the transport strip. The strip
// paints its controls itself, so without these interfaces it is one blank area to them.
// The strip is a tool bar whose children are its controls in the order they stand from
// left to right: the time (static text), Repeat and Shuffle (checkable buttons), the seek
// slider (its value the position in seconds, its text the time shown), the status text, the
// volume slider (its value in dB) and the Pause, Previous, Next, Play and Stop buttons.
//
// Threads: user-interface thread. Values are read from the Player under the PlayerLock,
// one copy at a time.
#pragma once

#include <string>

class QAccessibleEvent;

namespace skin {

class TransportPanel;

// Makes Qt ask this module for the strip's interface; later calls do nothing.
void InstallTransportAccessibility();

// Where the strip's events go: QAccessible::updateAccessibility, or (for a test that
// listens in without a platform bridge) `sink`; null restores the default.
using StripEventSink = void (*)(QAccessibleEvent* event);
void SetStripEventSink(StripEventSink sink);

// The ids of the strip's controls from left to right.
inline constexpr int kStripReadingOrder[] = {1005, 1009, 1010, 1006, 1007, 1008,
                                             1000, 1001, 1002, 1003, 1004};

// The name a client reads for control `id` ("Play", "Seek", ...); the time and status
// texts are read as they show and described as "Time" and "Status". Empty for another id.
const char* StripControlName(int id);

// What the strip shows, as an accessibility client was last told it.
struct StripShown {
    std::string time;
    std::string status;
    double decibels = 0;
    bool loaded = false;
    bool repeat = false;
    bool shuffle = false;
};

// Tells accessibility clients what changed on the strip since the last call: values, names
// and toggle states. Costs one comparison while no client listens.
class StripAccessibleEcho {
  public:
    void Update(TransportPanel& panel, const StripShown& now);
    // The keyboard focus moved to control `id` of the strip.
    static void FocusMoved(TransportPanel& panel, int id);

  private:
    StripShown last_;
    bool told_ = false;
};

}  // namespace skin
