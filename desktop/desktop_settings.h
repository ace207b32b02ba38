// The [preferences] settings of the tray icon and the track notifications, with their
// defaults: read where they act and shown on the preferences' General page.
#pragma once

namespace desktop {

inline constexpr char kTrayIconKey[] = "tray_icon";
inline constexpr int kTrayIconDefault = 1;
// The close box hides the window into the tray (while the icon is there) instead of exiting.
inline constexpr char kCloseToTrayKey[] = "close_to_tray";
inline constexpr int kCloseToTrayDefault = 0;
inline constexpr char kNotifyTrackChangeKey[] = "notify_track_change";
inline constexpr int kNotifyTrackChangeDefault = 0;

}  // namespace desktop
