// Ids of the program's dialog templates, menus and the commands they carry. One id space
// is shared by menu items, key actions and forwarded commands.
#pragma once

namespace res {

// Dialog templates.
inline constexpr int kMainDialog = 101;
inline constexpr int kTransportDialog = 117;
inline constexpr int kPlaylistDialog = 123;
inline constexpr int kFileProgressDialog = 135;

// Controls.
inline constexpr int kProgressText = 1094;
inline constexpr int kProgressBar = 1073;

// Icons and menus.
inline constexpr int kProgramIcon = 102;
inline constexpr int kMainMenu = 155;

// Commands the main window itself refers to.
inline constexpr int kCmdPause = 40201;
inline constexpr int kCmdPlay = 40204;
inline constexpr int kCmdStop = 40205;
inline constexpr int kCmdMute = 40213;
inline constexpr int kCmdPreferences = 40214;
inline constexpr int kCmdExit = 40215;
inline constexpr int kCmdTimeElapsed = 40242;
inline constexpr int kCmdTimeRemaining = 40243;
inline constexpr int kCmdRepeat = 40277;
inline constexpr int kCmdShuffle = 40278;
inline constexpr int kCmdStopAfterCurrent = 40348;
inline constexpr int kCmdPaste = 40359;

}  // namespace res
