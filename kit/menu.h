// Menu bars built from menu templates: a tree of popups, command items, disabled captions
// ("headers") and separators, each command item carrying its id. Choosing an item sends the
// id to the owning dialog's OnCommand, the same path buttons, keys and forwarded commands
// take.
//
// Check marks and the enabled state belong to the program: choosing an item never changes
// them, only CheckItem and EnableItem do (a periodic refresh keeps them in step with what
// they show).
//
// Threads: user-interface thread only.
#pragma once

#include <QMenuBar>
#include <map>
#include <string>
#include <vector>

class QAction;

namespace kit {

class Dialog;

enum class MenuItemKind {
    Command,    // sends its id when chosen
    Header,     // a caption that cannot be chosen; has an id but sends nothing
    Separator,  // no id, no text
    Popup,      // a submenu; no id, its `items` are the entries
};

struct MenuItemTemplate {
    MenuItemKind kind = MenuItemKind::Command;
    int id = 0;
    // "&Play\t V": '&' marks the access key; the text after the tab is the shortcut shown
    // (the keys themselves are bound elsewhere).
    std::string text;
    std::vector<MenuItemTemplate> items;  // Popup only
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItemTemplate> items;  // the bar's entries, normally popups
};

// Adds menus to the process-wide table (a later one replaces an earlier one with the same
// id). Called at start-up before the first menu is loaded.
void RegisterMenuTemplates(const std::vector<MenuTemplate>& templates);
const MenuTemplate* FindMenuTemplate(int id);

class MenuBar : public QMenuBar {
  public:
    explicit MenuBar(QWidget* parent) : QMenuBar(parent) {}

    // The action carrying command or header `id`, or null.
    QAction* Item(int id) const;
    // Unknown ids are ignored, as the platform ignores them.
    void CheckItem(int id, bool checked);
    void EnableItem(int id, bool enabled);
    bool IsChecked(int id) const;
    bool IsEnabled(int id) const;
    // The ids of the items that send a command (headers excluded), in ascending order.
    std::vector<int> CommandIds() const;

  private:
    friend MenuBar* LoadMenuBar(int templateId, Dialog* owner);
    std::map<int, QAction*> items_;  // owned by their menus
};

// Builds menu `templateId` as a bar inside `owner` (which places it); every command item
// sends its id to owner->SendCommand. Null for an unknown id. The bar is drawn inside the
// window, never handed to a desktop-wide menu, so the window's layout does not depend on
// the desktop.
MenuBar* LoadMenuBar(int templateId, Dialog* owner);

}  // namespace kit
