/*
 * Builds the main window's menu bar as plain templates and registers them with the kit. Four small
 * helpers make command items, headers, separators and popups, and MainMenu nests them in five
 * popups. RegisterMenus is the only entry point: RegisterProgramResources calls it after the
 * dialog templates and the preferences templates are registered.
 */
#include "kit/menu.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace res {

namespace {

using kit::MenuItemKind;
using kit::MenuItemTemplate;

// A command item carries its id, its text and no children. An & in the text marks the letter that
// follows as the item's access key, and a literal ampersand would have to be written as &&.
MenuItemTemplate Item(int id, const char* text) {
    return {MenuItemKind::Command, id, text, {}};
}

// A header carries an id and text just as a command does, but it is of kind Header. The Help popup
// uses two of them to label its groups, "Text file:" and "Online:".
MenuItemTemplate Header(int id, const char* text) {
    return {MenuItemKind::Header, id, text, {}};
}

// Separators carry no id (0) and no text.
MenuItemTemplate Separator() {
    return {MenuItemKind::Separator, 0, "", {}};
}

// Popups also take id 0, so the id alone cannot tell a popup from a separator; the kind does. The
// children are moved into the template and keep the order they are given in.
MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items) {
    return {MenuItemKind::Popup, 0, text, std::move(items)};
}

// Menu 155, the main window's menu bar. The text after the tab is the key shown; the keys
// are bound by the key actions, not by the menu.
kit::MenuTemplate MainMenu() {
    // The template holds the menu id and then the top-level popups in bar order, FILE to HELP.
    // Each popup lists its items from top to bottom, and Separator splits the groups of related
    // commands. The shown key text follows a tab.
    return {
        kMainMenu,
        {
            Popup("&FILE",
                  {
                      Item(kCmdPlayFolder, "Play fol&der...\t Ctrl+F"),
                      Item(kCmdPlayFiles, "&Play files...\t Ctrl+O"),
                      Separator(),
                      Item(kCmdAddFolder, "Add f&older...\t Ctrl+Shift+F"),
                      Item(kCmdAddFiles, "&Add files...\t Ctrl+Shift+O"),
                      Separator(),
                      Item(kCmdLoadPlaylist, "&Load playlist...\t Ctrl+L"),
                      Item(kCmdSavePlaylist, "&Save playlist...\t Ctrl+Shift+S"),
                      Separator(),
                      Item(kCmdExit, "E&xit\t Ctrl+Q"),
                  }),
            Popup("&EDIT",
                  {
                      Item(kCmdUndo, "&Undo\t Ctrl+Z"),
                      Item(kCmdRedo, "&Redo\t Ctrl+Shift+Z"),
                      Separator(),
                      Item(kCmdFind, "&Find...\t Ctrl+Shift+G"),
                      Separator(),
                      Item(kCmdCut, "Cu&t\t Ctrl+W"),
                      Item(kCmdCopy, "&Copy\t Alt+W"),
                      Item(kCmdPaste, "&Paste\t Ctrl+Y"),
                      Separator(),
                      Item(kCmdSortMenu, "&Sort...\tCtrl+S"),
                      Item(kCmdReversePlaylist, "Re&verse playlist\t Ctrl+R"),
                      Item(kCmdRandomizePlaylist, "Ra&ndomize playlist\t Ctrl+Shift+R"),
                      Separator(),
                      Item(kCmdSelectCurrent, "S&elect current\t E"),
                      Item(kCmdSelectAll, "Select &all\t Ctrl+A"),
                      Item(kCmdSelectNone, "Select &none\t Ctrl+N"),
                      Item(kCmdInvertSelection, "&Invert selection\t Ctrl+I"),
                      Separator(),
                      Item(kCmdRemoveSelected, "&Remove selected\t Delete"),
                      Item(kCmdCropSelected, "&Crop selected\t Ctrl+Delete"),
                      Item(kCmdClearPlaylist, "C&lear playlist\t Ctrl+Shift+Delete"),
                      Item(kCmdRemoveMissingFiles, "Remove &missing files\t Alt+Delete"),
                      Item(kCmdRemoveDuplicateEntries, "Remove &duplicate entries\t Shift+Delete"),
                      Separator(),
                      Item(kCmdQueueSelected, "&Queue selected\t Q"),
                      Item(kCmdRemoveFromQueue, "Remove from q&ueue\t Shift+Q"),
                      Item(kCmdClearQueue, "C&lear queue\t Shift+C"),
                      Separator(),
                      Item(kCmdMoveSelectedUp, "&Move selected up\t Alt+Up"),
                      Item(kCmdMoveSelectedDown, "&Move selected down\t Alt+Down"),
                      Item(kCmdMoveAfterCurrent, "&Move after current\t Ctrl+M"),
                  }),
            Popup("&PLAY",
                  {
                      Item(kCmdPause, "P&ause\t Z"),
                      Item(kCmdPrevious, "&Previous\t X"),
                      Item(kCmdNext, "&Next\t C"),
                      Item(kCmdPlay, "Pla&y\t V"),
                      Item(kCmdStop, "&Stop\t B"),
                      Item(kCmdStopAfterCurrent, "&Stop after current\t Ctrl+B"),
                      Separator(),
                      Item(kCmdBack5Seconds, "&Back 5 sec\t Ctrl+X"),
                      Item(kCmdForward5Seconds, "&Forward 5 sec\t Ctrl+C"),
                      Separator(),
                      Item(kCmdRepeat, "&Repeat\t R"),
                      Item(kCmdShuffle, "S&huffle\t S"),
                      Separator(),
                      Item(kCmdVolumeUp, "Vol&ume +2dB\t F"),
                      Item(kCmdVolumeDown, "Vo&lume -2dB\t D"),
                      Item(kCmdVolumeZero, "V&olume 0dB\t 0"),
                      Item(kCmdExactVolume, "&Volume dB...\t Insert"),
                      Item(kCmdMute, "&Mute\t M"),
                  }),
            Popup("&OPTIONS",
                  {
                      Item(kCmdTimeElapsed, "Time &elapsed\t T"),
                      Item(kCmdTimeRemaining, "Time &remaining\t T"),
                      Separator(),
                      Item(kCmdViewArtwork, "View &artwork...\t A"),
                      Item(kCmdMediaLibrary, "Media &library...\t Ctrl+Shift+L"),
                      Separator(),
                      Item(kCmdPreferences, "&Preferences...\t Ctrl+P"),
                  }),
            Popup("&HELP",
                  {
                      Header(kHeaderTextFile, "Text file:"),
                      Item(kCmdDocumentation, "&Documentation"),
                      Item(kCmdAbout, "About &Quorvel...\t Ctrl+F1"),
                      Item(kCmdChangelog, "&Changelog...\t Ctrl+F2"),
                      Item(kCmdVersion, "&Version...\t Ctrl+F3"),
                      Separator(),
                      Header(kHeaderOnline, "Online:"),
                      Item(kCmdWebsite, "Official &website"),
                      Separator(),
                      Item(kCmdLicense, "&License..."),
                  }),
        },
    };
}

}  // namespace

// The list holds only the main menu.
void RegisterMenus() {
    kit::RegisterMenuTemplates({MainMenu()});
}

}  // namespace res
