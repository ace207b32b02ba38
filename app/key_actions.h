// The program's keyboard shortcuts: 54 named actions, each bound to one key plus an exact
// combination of Ctrl, Alt and Shift, looked at before anything else sees a key pressed in
// the main window or any window inside it. Keys typed in the program's other windows never
// trigger actions; those windows get the dialog keys instead (Escape cancels, Enter is OK).
//
// Threads: user-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/dialog.h"
#include "kit/keyboard_layouts.h"
#include "kit/virtual_keys.h"

class QKeyEvent;

namespace app {

// One action's key. Flags are 0 or 1 and must all match (an extra modifier prevents it).
struct KeyBinding {
    std::string name;  // compared exactly, case-sensitively
    uint8_t key = 0;   // virtual-key code
    int ctrl = 0;
    int alt = 0;
    int shift = 0;
};

// The 54 bindings, looked up by name.
class KeyBindingTable {
  public:
    KeyBindingTable();
    // The binding of `name`; an unknown name behaves as bound to the space bar alone.
    KeyBinding Find(const std::string& name) const;
    // Every binding in the order of the static table.
    const std::vector<KeyBinding>& bindings() const { return inTableOrder_; }

  private:
    std::vector<KeyBinding> inTableOrder_;
    std::vector<KeyBinding> byName_;  // sorted by name, bytewise
};

// Where the actions go.
struct KeyActionTargets {
    // Sends a command to the main window (the menu's path).
    std::function<void(int id)> command;
    // Sends a command of the playlist panel's own menus to the panel.
    std::function<void(int id)> panelCommand;
    // Plays the playlist's focused and selected row.
    std::function<void()> playSelected;
    // Inverts the Player's time display (elapsed or remaining).
    std::function<void()> toggleTimeDisplay;
    // Ends a row drag of the playlist, if one is in progress.
    std::function<void()> endListDrag;
};

// Watches every key press of the program (an application-wide event filter) while it exists.
class KeyActions : public QObject {
    Q_OBJECT
  public:
    // `main` is the main window: presses aimed at it or any window inside it are matched
    // against the actions.
    KeyActions(QWidget* main, KeyActionTargets targets);
    ~KeyActions() override;

    // True when the press was taken by an action (nothing else then sees it).
    bool Dispatch(QKeyEvent& event, QWidget* receiver);

    // The program's modeless windows (preferences, find, properties...) register while
    // they are open; a window that is deleted drops out by itself.
    void RegisterModelessWindow(kit::Dialog* window);
    void UnregisterModelessWindow(kit::Dialog* window);

    const KeyBindingTable& table() const { return table_; }
    // Names keys through `layouts` instead of the display's keymap (where there is none).
    void UseKeyboardLayouts(kit::KeyboardLayouts layouts) { layouts_ = std::move(layouts); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Matches(const std::string& name, const kit::VirtualKey& key) const;
    bool DialogKey(QKeyEvent& event, QWidget* receiver);
    void Perform(const std::string& name);

    QPointer<QWidget> main_;
    KeyActionTargets targets_;
    KeyBindingTable table_;
    std::vector<QPointer<kit::Dialog>> modeless_;
    std::optional<kit::KeyboardLayouts> layouts_;
};

}  // namespace app
