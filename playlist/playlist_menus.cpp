/*
 * Holds the item tables of the playlist's header, sort and row context menus, and turns a table
 * into a QMenu whose actions carry their command ids as data, so that a handler can find an action
 * again by its id. Each table is a function-local static, built on the first call and returned by
 * reference from then on. An entry with id 0 becomes a separator.
 */
#include "playlist/playlist_menus.h"

#include <QAction>
#include <QMenu>

namespace playlist {

const std::vector<MenuItem>& HeaderMenuItems() {
    static const std::vector<MenuItem> items{
        {40148, "Show/hide column:"},
        {40149, "Type"},
        {40164, "#"},
        {40150, "Title"},
        {40151, "Artist"},
        {40152, "Album"},
        {40153, "Length"},
        {40154, "Genre"},
        {40155, "Track"},
        {40156, "Year"},
        {40157, "Bitrate"},
        {40158, "Channels"},
        {40159, "Sample rate"},
        {40160, "File name"},
        {40161, "File path"},
        {40162, "File extension"},
        {40163, "File size"},
        {40165, "SHA-1"},
        {40166, "Comment"},
        {0, nullptr},
        {40370, "Default"},
    };
    return items;
}

// Unlike the other two tables, this one has no separator entries, so every item becomes an action.
const std::vector<MenuItem>& SortMenuItems() {
    static const std::vector<MenuItem> items{
        {40167, "Sort by:"},       {40168, "Type"},      {40324, "#"},
        {40169, "Title"},          {40170, "Artist"},    {40171, "Album"},
        {40172, "Length"},         {40173, "Genre"},     {40174, "Track"},
        {40175, "Year"},           {40176, "Bitrate"},   {40177, "Channels"},
        {40178, "Sample rate"},    {40179, "File name"}, {40180, "File path"},
        {40181, "File extension"}, {40182, "File size"}, {40184, "SHA-1"},
        {40185, "Comment"},
    };
    return items;
}

const std::vector<MenuItem>& ContextMenuItems() {
    static const std::vector<MenuItem> items{
        {40326, "&Play"},  {40363, "&Open file location"},
        {0, nullptr},      {40327, "&Remove"},
        {40328, "&Crop"},  {0, nullptr},
        {40360, "Cu&t"},   {40361, "&Copy"},
        {40362, "&Paste"}, {0, nullptr},
        {40329, "&Queue"}, {40330, "C&lear queue"},
        {0, nullptr},      {40371, "Pre&view artwork"},
        {0, nullptr},      {40372, "&Scan ReplayGain"},
        {0, nullptr},      {40368, "Propert&ies"},
    };
    return items;
}

QMenu* BuildMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const MenuItem& item : items) {
        // A separator's text is never read, so a null text is allowed only here.
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        // FindMenuAction finds this action again by comparing its id with this data.
        action->setData(item.id);
    }
    return menu;
}

QAction* FindMenuAction(QMenu* menu, int32_t id) {
    // Separators are skipped so that a lookup of id 0 returns null rather than a separator. Only
    // the menu's own actions are searched, and the first match wins.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == id) return action;
    return nullptr;
}

}  // namespace playlist
