/*
 * Maps key presses to player actions through an application-wide event filter. A press on a widget
 * inside the main window becomes a layout-independent virtual key. That key is matched by exact
 * key and modifiers against the names of kFirstGroup, then kSecondGroup, then the Ctrl keys of
 * kOwnKeys, with each name's key taken from KeyBindingTable. A matched name reaches the
 * KeyActionTargets callbacks, mostly as a command id from kCommands. Presses outside the main
 * window only give Escape and Enter to registered modeless dialogs.
 */
#include "app/key_actions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

#include "kit/virtual_keys.h"
#include "resources/resource_ids.h"

namespace app {

namespace {

// The dialog manager's commands: Enter is OK, Escape is cancel.
constexpr int kOkCommand = 1;
constexpr int kCancelCommand = 2;

// The context-menu items of the playlist panel that two actions reach.
constexpr int kPanelProperties = 40368;
constexpr int kPanelPreviewArtwork = 40371;

// The static table, in its own order.
std::vector<KeyBinding> StaticBindings() {
    using namespace kit;
    // Each entry gives a name, a key and three modifier flags. One key may appear several times
    // with different flags, as 'R' does for PL_Reverse, PL_Randomize and Repeat. An entry whose
    // flags are all zero answers the bare key, even while a text field of the main window has
    // focus.
    return {
        {"EatEscape", kVkEscape, 0, 0, 0},
        {"ExitQuorvel", 'Q', 1, 0, 0},
        {"PL_SortMenu", 'S', 1, 0, 0},
        {"PL_Reverse", 'R', 1, 0, 0},
        {"PL_Randomize", 'R', 1, 0, 1},
        {"FindInPL", 'G', 1, 0, 1},
        {"CutTracks", 'W', 1, 0, 0},
        {"CopyTracks", 'W', 0, 1, 0},
        {"PasteTracks", 'Y', 1, 0, 0},
        {"PL_SelectAll", 'A', 1, 0, 0},
        {"PL_SelectNone", 'N', 1, 0, 0},
        {"PL_InvertSelection", 'I', 1, 0, 0},
        {"PL_Delete", kVkDelete, 0, 0, 0},
        {"PL_Crop", kVkDelete, 1, 0, 0},
        {"PL_Clear", kVkDelete, 1, 0, 1},
        {"PL_RemoveMissingFiles", kVkDelete, 0, 1, 0},
        {"PL_RemoveDuplicateEntries", kVkDelete, 0, 0, 1},
        {"PlayFolder", 'F', 1, 0, 0},
        {"PlayFiles", 'O', 1, 0, 0},
        {"AddFolder", 'F', 1, 0, 1},
        {"AddFiles", 'O', 1, 0, 1},
        {"LoadPlayList", 'L', 1, 0, 0},
        {"SavePlayList", 'S', 1, 0, 1},
        {"VolumeUp", 'F', 0, 0, 0},
        {"VolumeDown", 'D', 0, 0, 0},
        {"PL_SelectCurrent", 'E', 0, 0, 0},
        {"MaxVolume", '0', 0, 0, 0},
        {"ExactVol", kVkInsert, 0, 0, 0},
        {"ToggleMute", 'M', 0, 0, 0},
        {"Repeat", 'R', 0, 0, 0},
        {"Shuffle", 'S', 0, 0, 0},
        {"AddToQueue", 'Q', 0, 0, 0},
        {"RemoveFromQueue", 'Q', 0, 0, 1},
        {"ClearQueue", 'C', 0, 0, 1},
        {"Pause", 'Z', 0, 0, 0},
        {"Previous", 'X', 0, 0, 0},
        {"Rewind", 'X', 1, 0, 0},
        {"Next", 'C', 0, 0, 0},
        {"Forward", 'C', 1, 0, 0},
        {"Play", 'V', 0, 0, 0},
        {"Stop", 'B', 0, 0, 0},
        {"StopAfterCurrent", 'B', 1, 0, 0},
        {"ViewArtwork", 'A', 0, 0, 0},
        {"PreviewArtwork", 'A', 1, 0, 1},
        {"PlaySelected", kVkReturn, 0, 0, 0},
        {"TS_ToggleTimeDisplay", 'T', 0, 0, 0},
        {"Preferences", 'P', 1, 0, 0},
        {"MoveAfterCurrent", 'M', 1, 0, 0},
        {"Properties", '3', 0, 1, 0},
        {"MoveUp", kVkUp, 0, 1, 0},
        {"MoveDown", kVkDown, 0, 1, 0},
        {"AboutQuorvel", kVkF1, 1, 0, 0},
        {"Changelog", kVkF2, 1, 0, 0},
        {"Version", kVkF3, 1, 0, 0},
    };
}

// Tried first, in this order.
const char* const kFirstGroup[] = {
    "ExactVol",
    "PL_Delete",
    "PL_Crop",
    "PL_Clear",
    "PL_RemoveMissingFiles",
    "PL_RemoveDuplicateEntries",
    "MoveUp",
    "MoveDown",
    "AboutQuorvel",
    "Changelog",
    "Version",
};

// Tried next, in this order.
const char* const kSecondGroup[] = {
    "EatEscape",
    "ExitQuorvel",
    "PL_SortMenu",
    "PL_Reverse",
    "PL_Randomize",
    "FindInPL",
    "CutTracks",
    "CopyTracks",
    "PasteTracks",
    "PL_SelectAll",
    "PL_SelectNone",
    "PL_InvertSelection",
    "PL_SelectCurrent",
    "VolumeUp",
    "VolumeDown",
    "MaxVolume",
    "ToggleMute",
    "Repeat",
    "Shuffle",
    "AddToQueue",
    "RemoveFromQueue",
    "ClearQueue",
    "Pause",
    "Previous",
    "Rewind",
    "Next",
    "Forward",
    "Play",
    "Stop",
    "StopAfterCurrent",
    "PlaySelected",
    "ViewArtwork",
    "PreviewArtwork",
    "PlayFolder",
    "PlayFiles",
    "AddFolder",
    "AddFiles",
    "LoadPlayList",
    "SavePlayList",
    "TS_ToggleTimeDisplay",
    "Preferences",
    "MoveAfterCurrent",
    "Properties",
};

// Pairs an action name with the command id that Perform hands to targets_.command.
struct ActionCommand {
    const char* name;
    int id;
};

// The actions that send a command to the main window.
const ActionCommand kCommands[] = {
    {"ExitQuorvel", res::kCmdExit},
    {"PL_SortMenu", res::kCmdSortMenu},
    {"PL_Reverse", res::kCmdReversePlaylist},
    {"PL_Randomize", res::kCmdRandomizePlaylist},
    {"FindInPL", res::kCmdFind},
    {"CutTracks", res::kCmdCut},
    {"CopyTracks", res::kCmdCopy},
    {"PasteTracks", res::kCmdPaste},
    {"PL_SelectAll", res::kCmdSelectAll},
    {"PL_SelectNone", res::kCmdSelectNone},
    {"PL_InvertSelection", res::kCmdInvertSelection},
    {"PL_SelectCurrent", res::kCmdSelectCurrent},
    {"PL_Delete", res::kCmdRemoveSelected},
    {"PL_Crop", res::kCmdCropSelected},
    {"PL_Clear", res::kCmdClearPlaylist},
    {"PL_RemoveMissingFiles", res::kCmdRemoveMissingFiles},
    {"PL_RemoveDuplicateEntries", res::kCmdRemoveDuplicateEntries},
    {"MoveUp", res::kCmdMoveSelectedUp},
    {"MoveDown", res::kCmdMoveSelectedDown},
    {"MoveAfterCurrent", res::kCmdMoveAfterCurrent},
    {"AddToQueue", res::kCmdQueueSelected},
    {"RemoveFromQueue", res::kCmdRemoveFromQueue},
    {"ClearQueue", res::kCmdClearQueue},
    {"VolumeUp", res::kCmdVolumeUp},
    {"VolumeDown", res::kCmdVolumeDown},
    {"MaxVolume", res::kCmdVolumeZero},
    {"ExactVol", res::kCmdExactVolume},
    {"ToggleMute", res::kCmdMute},
    {"Repeat", res::kCmdRepeat},
    {"Shuffle", res::kCmdShuffle},
    {"Pause", res::kCmdPause},
    {"Previous", res::kCmdPrevious},
    {"Next", res::kCmdNext},
    {"Play", res::kCmdPlay},
    {"Stop", res::kCmdStop},
    {"Rewind", res::kCmdBack5Seconds},
    {"Forward", res::kCmdForward5Seconds},
    {"StopAfterCurrent", res::kCmdStopAfterCurrent},
    {"ViewArtwork", res::kCmdViewArtwork},
    {"PlayFolder", res::kCmdPlayFolder},
    {"PlayFiles", res::kCmdPlayFiles},
    {"AddFolder", res::kCmdAddFolder},
    {"AddFiles", res::kCmdAddFiles},
    {"LoadPlayList", res::kCmdLoadPlaylist},
    {"SavePlayList", res::kCmdSavePlaylist},
    {"Preferences", res::kCmdPreferences},
    {"AboutQuorvel", res::kCmdAbout},
    {"Changelog", res::kCmdChangelog},
    {"Version", res::kCmdVersion},
};

// Keys of the program's own beyond the table, all with Ctrl: undo, redo and the media
// library window.
struct OwnKey {
    int key;
    bool shift;
    int id;
};
// Ctrl is required and Alt must be off for these, while shift must match exactly, so Ctrl+Z and
// Ctrl+Shift+Z give different commands.
const OwnKey kOwnKeys[] = {
    {'Z', false, res::kCmdUndo},
    {'Z', true, res::kCmdRedo},
    {'L', true, res::kCmdMediaLibrary},
};

bool ByName(const KeyBinding& a, const KeyBinding& b) {
    // Find's binary search relies on byName_ being sorted with this same comparator.
    return a.name < b.name;  // bytewise, as std::string compares
}

bool Within(const QWidget* ancestor, const QWidget* widget) {
    // True for the ancestor itself and for any widget below it; false when either pointer is null.
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

}  // namespace

// byName_ starts as a copy of the table and is then sorted by name, while inTableOrder_ keeps the
// table order.
KeyBindingTable::KeyBindingTable() : inTableOrder_(StaticBindings()), byName_(inTableOrder_) {
    std::sort(byName_.begin(), byName_.end(), ByName);
}

KeyBinding KeyBindingTable::Find(const std::string& name) const {
    KeyBinding probe;
    probe.name = name;
    auto it = std::lower_bound(byName_.begin(), byName_.end(), probe, ByName);
    if (it != byName_.end() && it->name == name) return *it;
    // A name with no entry gets Space with no modifiers, so a group name missing from the table
    // would answer a bare Space press.
    return {name, kit::kVkSpace, 0, 0, 0};
}

KeyActions::KeyActions(QWidget* main, KeyActionTargets targets)
    : main_(main), targets_(std::move(targets)) {
    // Filtering qApp lets every key press of every widget pass here before the widget sees it; the
    // destructor removes the filter.
    qApp->installEventFilter(this);
}

KeyActions::~KeyActions() {
    qApp->removeEventFilter(this);
}

void KeyActions::RegisterModelessWindow(kit::Dialog* window) {
    if (!window) return;
    // Removing first keeps each window listed at most once, and also drops windows already
    // destroyed.
    UnregisterModelessWindow(window);
    modeless_.emplace_back(window);
}

void KeyActions::UnregisterModelessWindow(kit::Dialog* window) {
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [window](const QPointer<kit::Dialog>& w) {
                                       // A QPointer turns null when its dialog is destroyed, and
                                       // such entries are dropped here as well.
                                       return w.isNull() || w.data() == window;
                                   }),
                    modeless_.end());
}

bool KeyActions::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the event go on to its widget as usual.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!Dispatch(*key, static_cast<QWidget*>(watched))) return false;
    // Taken: the press goes no further, not even to the parents of its window.
    key->accept();
    return true;
}

bool KeyActions::Matches(const std::string& name, const kit::VirtualKey& key) const {
    const KeyBinding binding = table_.Find(name);
    // All three modifiers must match exactly, so Ctrl+Shift+R does not match a Ctrl+R binding. The
    // bools are compared as 0 or 1.
    return key.code == binding.key && int(key.ctrl) == binding.ctrl &&
           int(key.alt) == binding.alt && int(key.shift) == binding.shift;
}

bool KeyActions::Dispatch(QKeyEvent& event, QWidget* receiver) {
    if (!Within(main_, receiver)) return DialogKey(event, receiver);
    // Keys are matched by the key pressed, not the character it types: a letter or digit
    // binding works under any keyboard layout.
    const kit::VirtualKey key =
        layouts_ ? kit::VirtualKeyOf(event, *layouts_) : kit::VirtualKeyOf(event);
    // Within a group the first matching name wins. A match is taken even when a mouse capture
    // keeps it from running.
    for (const char* name : kFirstGroup) {
        if (!Matches(name, key)) continue;
        // While a drag holds the mouse the key is swallowed without effect.
        if (!kit::AnyMouseCapture()) Perform(name);
        return true;
    }
    for (const char* name : kSecondGroup) {
        if (!Matches(name, key)) continue;
        const std::string action = name;
        // EatEscape runs even during a capture, because ending a row drag is what it does.
        if (action == "EatEscape" || !kit::AnyMouseCapture()) Perform(action);
        return true;
    }
    for (const OwnKey& own : kOwnKeys) {
        if (key.code != own.key || !key.ctrl || key.alt || key.shift != own.shift) continue;
        // The press is taken even when there is no command target.
        if (!kit::AnyMouseCapture() && targets_.command) targets_.command(own.id);
        return true;
    }
    // Nothing matched, so the key goes on to its widget.
    return false;
}

bool KeyActions::DialogKey(QKeyEvent& event, QWidget* receiver) {
    // Ctrl and Alt combinations are left to the dialog; Shift is not checked.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    for (const QPointer<kit::Dialog>& window : modeless_) {
        // Only the first registered window that contains the receiver decides. In that window, a
        // key other than Escape or Enter is not taken.
        if (!window || !Within(window, receiver)) continue;
        if (event.key() == Qt::Key_Escape) {
            window->SendCommand(kCancelCommand);
            return true;
        }
        if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
        // A focused button takes Enter as its own click; a text editor takes it as a line.
        if (auto* button = qobject_cast<QAbstractButton*>(receiver)) {
            button->click();
            return true;
        }
        if (qobject_cast<QPlainTextEdit*>(receiver) || qobject_cast<QTextEdit*>(receiver))
            return false;
        // Any other focused widget, a line edit included, gets OK sent to its window.
        window->SendCommand(kOkCommand);
        return true;
    }
    return false;
}

void KeyActions::Perform(const std::string& name) {
    if (name == "EatEscape") {
        // Escape never closes or cancels anything in the main window; it ends a row drag.
        if (targets_.endListDrag) targets_.endListDrag();
        return;
    }
    if (name == "PlaySelected") {
        if (targets_.playSelected) targets_.playSelected();
        return;
    }
    if (name == "TS_ToggleTimeDisplay") {
        if (targets_.toggleTimeDisplay) targets_.toggleTimeDisplay();
        return;
    }
    if (name == "Properties" || name == "PreviewArtwork") {
        if (targets_.panelCommand)
            targets_.panelCommand(name == "Properties" ? kPanelProperties : kPanelPreviewArtwork);
        return;
    }
    // A linear search; a name found neither here nor above does nothing.
    for (const ActionCommand& command : kCommands) {
        if (name == command.name) {
            // Every target callback may be empty, so each is checked before use.
            if (targets_.command) targets_.command(command.id);
            return;
        }
    }
}

}  // namespace app
