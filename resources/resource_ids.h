// Ids of the program's dialog templates, menus and the commands they carry. One id space
// is shared by menu items, key actions and forwarded commands.
#pragma once

namespace res {

// Dialog templates.
inline constexpr int kMainDialog = 101;
inline constexpr int kTransportDialog = 117;
inline constexpr int kPlaylistDialog = 123;
inline constexpr int kFileProgressDialog = 135;
inline constexpr int kArtworkDialog = 151;
inline constexpr int kPreviewArtworkDialog = 156;
inline constexpr int kPropertiesDialog = 158;
inline constexpr int kAboutDialog = 106;
inline constexpr int kChangelogDialog = 138;
inline constexpr int kLicenseDialog = 139;
inline constexpr int kExactVolumeDialog = 157;
inline constexpr int kFindDialog = 152;
// The preferences window and its pages.
inline constexpr int kPreferencesDialog = 122;
inline constexpr int kPrefGeneralPage = 137;
inline constexpr int kPrefMediaLibraryPage = 142;
inline constexpr int kPrefAudioSystemPage = 133;
inline constexpr int kPrefDiskIoPage = 162;
inline constexpr int kPrefPlaybackActivePage = 153;
inline constexpr int kPrefPlaybackPage = 171;

// Controls.
inline constexpr int kProgressText = 1094;
inline constexpr int kProgressBar = 1073;
inline constexpr int kPropertiesList = 1076;  // properties window
inline constexpr int kArtworkImage = 1094;    // artwork window

// The cancel command: Escape and the close box of a secondary window.
inline constexpr int kCmdCancel = 2;
inline constexpr int kAboutImage = 1082;
inline constexpr int kChangelogText = 1081;
inline constexpr int kLicenseText = 1084;
inline constexpr int kExactVolumeEdit = 1093;
inline constexpr int kFindEdit = 1093;

// Icons and menus.
inline constexpr int kProgramIcon = 102;
inline constexpr int kMainMenu = 155;

// Commands of menu 155. Key actions and forwarded commands send the same ids.
// FILE
inline constexpr int kCmdPlayFolder = 40220;
inline constexpr int kCmdPlayFiles = 40349;
inline constexpr int kCmdAddFolder = 40217;
inline constexpr int kCmdAddFiles = 40350;
inline constexpr int kCmdLoadPlaylist = 40344;
inline constexpr int kCmdSavePlaylist = 40345;
inline constexpr int kCmdExit = 40215;
// EDIT
// Undo and redo of the playlist's changes: the program's own, outside the numbered range
// of the other commands.
inline constexpr int kCmdUndo = 40600;
inline constexpr int kCmdRedo = 40601;
inline constexpr int kCmdFind = 40316;
inline constexpr int kCmdCut = 40357;
inline constexpr int kCmdCopy = 40358;
inline constexpr int kCmdPaste = 40359;
inline constexpr int kCmdSortMenu = 40186;
inline constexpr int kCmdReversePlaylist = 40313;
inline constexpr int kCmdRandomizePlaylist = 40314;
inline constexpr int kCmdSelectCurrent = 40317;
inline constexpr int kCmdSelectAll = 40304;
inline constexpr int kCmdSelectNone = 40305;
inline constexpr int kCmdInvertSelection = 40306;
inline constexpr int kCmdRemoveSelected = 40307;
inline constexpr int kCmdCropSelected = 40308;
inline constexpr int kCmdClearPlaylist = 40309;
inline constexpr int kCmdRemoveMissingFiles = 40310;
inline constexpr int kCmdRemoveDuplicateEntries = 40312;
inline constexpr int kCmdQueueSelected = 40318;
inline constexpr int kCmdRemoveFromQueue = 40319;
inline constexpr int kCmdClearQueue = 40320;
inline constexpr int kCmdMoveSelectedUp = 40321;
inline constexpr int kCmdMoveSelectedDown = 40322;
inline constexpr int kCmdMoveAfterCurrent = 40347;
// PLAY
inline constexpr int kCmdPause = 40201;
inline constexpr int kCmdPrevious = 40202;
inline constexpr int kCmdNext = 40203;
inline constexpr int kCmdPlay = 40204;
inline constexpr int kCmdStop = 40205;
inline constexpr int kCmdStopAfterCurrent = 40348;
inline constexpr int kCmdBack5Seconds = 40302;
inline constexpr int kCmdForward5Seconds = 40303;
inline constexpr int kCmdRepeat = 40277;
inline constexpr int kCmdShuffle = 40278;
inline constexpr int kCmdVolumeUp = 40224;
inline constexpr int kCmdVolumeDown = 40225;
inline constexpr int kCmdVolumeZero = 40208;
inline constexpr int kCmdExactVolume = 40367;
inline constexpr int kCmdMute = 40213;
// OPTIONS
inline constexpr int kCmdTimeElapsed = 40242;
inline constexpr int kCmdTimeRemaining = 40243;
inline constexpr int kCmdViewArtwork = 40294;
inline constexpr int kCmdPreferences = 40214;
// The media library window (only with a media library plugin).
inline constexpr int kCmdMediaLibrary = 40610;
// Playlist context menu items that open secondary windows (also sent by key actions).
inline constexpr int kCmdPreviewArtwork = 40371;
inline constexpr int kCmdProperties = 40368;
// The artwork window's size menu (popup "artwork" of menu 145): window sides 300 to 1200.
inline constexpr int kCmdArtwork01 = 40293;
inline constexpr int kCmdArtwork02 = 40283;
inline constexpr int kCmdArtwork04 = 40289;
inline constexpr int kCmdArtwork06 = 40284;
inline constexpr int kCmdArtwork10 = 40290;
inline constexpr int kCmdArtwork12 = 40291;
inline constexpr int kCmdArtwork14 = 40285;
// HELP
inline constexpr int kHeaderTextFile = 40325;
inline constexpr int kCmdDocumentation = 40247;
inline constexpr int kCmdAbout = 40222;
inline constexpr int kCmdChangelog = 40212;
inline constexpr int kCmdVersion = 40226;
inline constexpr int kHeaderOnline = 40246;
inline constexpr int kCmdWebsite = 40245;
inline constexpr int kCmdLicense = 40223;

}  // namespace res
