#include "kit/menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "kit/dialog.h"

namespace kit {

namespace {

std::map<int, MenuTemplate>& Templates() {
    static std::map<int, MenuTemplate> table;
    return table;
}

}  // namespace

void RegisterMenuTemplates(const std::vector<MenuTemplate>& templates) {
    for (const MenuTemplate& t : templates) Templates()[t.id] = t;
}

const MenuTemplate* FindMenuTemplate(int id) {
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

QAction* MenuBar::Item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void MenuBar::CheckItem(int id, bool checked) {
    QAction* action = Item(id);
    if (!action) return;
    // Only a checked item is checkable, so an unchecked one shows no empty box.
    action->setCheckable(checked);
    action->setChecked(checked);
}

void MenuBar::EnableItem(int id, bool enabled) {
    if (QAction* action = Item(id)) action->setEnabled(enabled);
}

bool MenuBar::IsChecked(int id) const {
    QAction* action = Item(id);
    return action && action->isChecked();
}

bool MenuBar::IsEnabled(int id) const {
    QAction* action = Item(id);
    return action && action->isEnabled();
}

std::vector<int> MenuBar::CommandIds() const {
    std::vector<int> ids;
    for (const auto& [id, action] : items_)
        if (action->data().isValid()) ids.push_back(id);
    return ids;
}

namespace {

// Adds `items` to `menu` (a QMenu or the bar itself: both are widgets holding actions).
void AddItems(std::map<int, QAction*>& index, QWidget& menu,
              const std::vector<MenuItemTemplate>& items, Dialog* owner) {
    for (const MenuItemTemplate& item : items) {
        QString text = QString::fromStdString(item.text);
        switch (item.kind) {
            case MenuItemKind::Separator: {
                auto* separator = new QAction(&menu);
                separator->setSeparator(true);
                menu.addAction(separator);
                break;
            }
            case MenuItemKind::Popup: {
                auto* popup = new QMenu(text, &menu);
                AddItems(index, *popup, item.items, owner);
                menu.addAction(popup->menuAction());
                break;
            }
            case MenuItemKind::Header: {
                auto* action = new QAction(text, &menu);
                action->setEnabled(false);
                menu.addAction(action);
                index[item.id] = action;
                break;
            }
            case MenuItemKind::Command: {
                auto* action = new QAction(text, &menu);
                action->setData(item.id);
                QObject::connect(action, &QAction::triggered, owner, [action, owner, id = item.id] {
                    // Choosing a checked item would clear its mark; the mark shows the
                    // program's state and changes only when that state does.
                    if (action->isCheckable()) action->setChecked(!action->isChecked());
                    owner->SendCommand(id);
                });
                menu.addAction(action);
                index[item.id] = action;
                break;
            }
        }
    }
}

}  // namespace

MenuBar* LoadMenuBar(int templateId, Dialog* owner) {
    const MenuTemplate* t = FindMenuTemplate(templateId);
    if (!t || !owner) return nullptr;
    auto* bar = new MenuBar(owner);
    bar->setNativeMenuBar(false);
    // Menus use the desktop's menu font, not the font of the dialog they belong to.
    bar->setFont(QApplication::font("QMenuBar"));
    AddItems(bar->items_, *bar, t->items, owner);
    return bar;
}

}  // namespace kit
