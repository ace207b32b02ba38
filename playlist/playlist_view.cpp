/*
 * Hosts the playlist table inside a margin-free layout and wires the shared Playlist's model and
 * selection to it, along with the three popup menus and every drag, drop and forwarded-file
 * signal, before it restores colours, column layout and the autosaved rows. Menu choices and key
 * actions all funnel into OnMenuCommand, which tries default columns, sort commands, built-in row
 * commands, column toggles and then the registered handlers, in that order. Dropped paths pass
 * through DropFiles, and forwarded ones through QueueFile, into the FileAdder. SaveState runs
 * once, guarded by saved_, and stops workers before it writes settings and the autosave; the
 * destructor calls it too.
 */
#include "playlist/playlist_view.h"

#include <QAction>
#include <QColor>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QVBoxLayout>
#include <cstdio>

#include "kit/ui_services.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/cue_rows.h"
#include "playlist/editing.h"
#include "playlist/folder_scan.h"
#include "playlist/foreign_playlists.h"
#include "playlist/playing_row.h"
#include "playlist/playlist_menus.h"
#include "playlist/playlist_table.h"
#include "playlist/sorting.h"
#include "settings/settings_file.h"

namespace playlist {

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that view, so
// a later view is never reset by an older one.
PlaylistView* g_view = nullptr;

constexpr char kSection[] = "quorvel";
constexpr char kPreferences[] = "preferences";
constexpr int kDefaultBackground = 0;
constexpr int kDefaultText = 0xC0C0C0;

// Formats one numbered settings key into a 48-byte buffer, so that Key("pl_column_width_%02d", 3)
// gives "pl_column_width_03".
std::string Key(const char* format, int n) {
    char key[48];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

// Splits a 0xRRGGBB integer into its channels and ignores any bits above the low 24; for example,
// 0xC0C0C0 becomes (192, 192, 192).
QColor FromRgb(int rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Resolved once, at static initialisation, from the path column's command id; OpenFileLocation
// reads cells through it.
const int kPathColumn = ColumnByCommand(kFilePathColumnId);

}  // namespace

PlaylistView* PlaylistView::Instance() {
    return g_view;
}

PlaylistView::PlaylistView(QWidget* parent, SettingsFile& settings, std::string settingsFolder,
                           playback::Player& player, PlaylistOptions options)
    : QWidget(parent),
      settings_(settings),
      settingsFolder_(std::move(settingsFolder)),
      playlist_(player, std::move(options)),
      autosave_(settingsFolder_ + "quorvel.qpl"),
      table_(new PlaylistTable(this)),
      adder_(new FileAdder(playlist_, this)) {
    // Instance() returns this from here on.
    g_view = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    table_->setModel(&playlist_.model());
    table_->setSelectionModel(&playlist_.selection());
    // The header does not show which rows are selected; with the rows' selection it would
    // check every row for each column at every repaint after a change of selection.
    table_->horizontalHeader()->setSelectionModel(
        new QItemSelectionModel(&playlist_.model(), table_->horizontalHeader()));
    // The mark on the playing row is drawn in the number column.
    playingMark_ = new PlayingRowMark(*table_, player, ColumnByCommand(kNumberColumnId));

    BuildColumns();
    headerMenu_ = BuildMenu(HeaderMenuItems(), this);
    sortMenu_ = BuildMenu(SortMenuItems(), this);
    contextMenu_ = BuildMenu(ContextMenuItems(), this);
    // All three menus share one dispatcher, and each action's data holds its command id.
    for (QMenu* menu : {headerMenu_, sortMenu_, contextMenu_})
        connect(menu, &QMenu::triggered, this,
                [this](QAction* action) { OnMenuCommand(action->data().toInt()); });
    // Column items act as on/off checks, while the title item and the default-columns item stay
    // plain.
    for (const MenuItem& item : HeaderMenuItems())
        if (QAction* action = FindMenuAction(headerMenu_, item.id))
            action->setCheckable(item.id != kMenuShowHideTitle && item.id != kMenuDefaultColumns);

    QHeaderView* header = table_->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](QPoint pos) { ShowHeaderMenu(header->mapToGlobal(pos)); });
    // The header reports a logical column index, and Sort takes that same index.
    connect(header, &QHeaderView::sectionClicked, this, [this](int position) { Sort(position); });
    connect(table_, &PlaylistTable::rowMenuRequested, this, &PlaylistView::ShowContextMenu);
    // A double click anywhere in the list plays the focused selected row, as Enter does.
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { PlaySelected(); });
    connect(table_, &PlaylistTable::doubleClickedOutsideRows, this, [this] { PlaySelected(); });
    connect(table_, &PlaylistTable::selectAllRequested, this, [this] { playlist_.SelectAll(); });
    connect(&playlist_, &Playlist::rowToShow, this,
            [this](int row) { table_->scrollTo(playlist_.model().index(row, 0)); });
    connect(&playlist_, &Playlist::listFocusWanted, this, [this] { table_->setFocus(); });
    connect(&playlist_, &Playlist::rowsRefused, this,
            [this](const QString& text) { TellLater("Quorvel error", text.toStdString()); });
    connect(table_, &PlaylistTable::rowDragMoved, this, &PlaylistView::OnRowDragMoved);
    connect(table_, &PlaylistTable::rowDragDropped, this, &PlaylistView::OnRowDragDropped);
    connect(table_, &PlaylistTable::libraryTracksDropped, this,
            &PlaylistView::OnLibraryTracksDropped);
    connect(table_, &PlaylistTable::filesDropped, this, [this](const QStringList& dropped) {
        std::vector<std::string> paths;
        for (const QString& path : dropped) paths.push_back(path.toStdString());
        DropFiles(paths);
    });

    // Both colours are read as 0xRRGGBB values from the preferences section; the text falls back
    // to a light grey (192, 192, 192).
    ApplyColors(settings_.ReadInt(kPreferences, "pl_bg_color", kDefaultBackground),
                settings_.ReadInt(kPreferences, "pl_txt_color", kDefaultText));
    // pl_defcol defaults to 1, so a run without it replaces the widths that BuildColumns read with
    // the default set; ToggleColumn writes 0, which keeps the stored layout on later runs.
    if (settings_.ReadInt(kSection, "pl_defcol", 1) != 0) DefaultColumns();

    // A missing or damaged autosave leaves the list empty; a damaged one is kept aside.
    autosave_.Load(playlist_);
}

PlaylistView::~PlaylistView() {
    // Does nothing when SaveState has already run, as the main window may call it first.
    SaveState();
    // Its pool ends before the playlist it feeds.
    delete adder_;
    adder_ = nullptr;
    if (g_view == this) g_view = nullptr;
}

// Restores widths first, then visual order; a stored width of 0 or less hides that column.
void PlaylistView::BuildColumns() {
    const ColumnTable columns = MakeColumnTable();
    QHeaderView* header = table_->horizontalHeader();
    for (int position = 0; position < kColumnCount; ++position) {
        int width = settings_.ReadInt(kSection, Key("pl_column_width_%02d", position),
                                      columns[static_cast<size_t>(position)].defaultWidth);
        header->setSectionHidden(position, width <= 0);
        if (width > 0) header->resizeSection(position, width);
    }
    // The stored order is used only when it names every column once.
    std::vector<int> order(kColumnCount);
    std::vector<bool> seen(kColumnCount, false);
    for (int slot = 0; slot < kColumnCount; ++slot) {
        int position = settings_.ReadInt(kSection, Key("pl_column_order_%02d", slot), slot);
        // A position out of range, or one named twice, abandons the whole order and keeps the
        // current one, although the widths set above still apply.
        if (position < 0 || position >= kColumnCount || seen[static_cast<size_t>(position)]) return;
        seen[static_cast<size_t>(position)] = true;
        order[static_cast<size_t>(slot)] = position;
    }
    // Filling the slots from left to right places the wanted logical column at each slot; its
    // visual index is never below the slot, so the slots already filled stay put.
    for (int slot = 0; slot < kColumnCount; ++slot)
        header->moveSection(header->visualIndex(order[static_cast<size_t>(slot)]), slot);
}

// Hidden columns report 0, which BuildColumns reads back as hidden, so a saved layout round-trips.
int PlaylistView::ColumnWidth(int position) const {
    const QHeaderView* header = table_->horizontalHeader();
    return header->isSectionHidden(position) ? 0 : header->sectionSize(position);
}

// The order of steps matters: the mark and the adder stop before the playlist shuts down, and the
// autosave is written last from the final rows.
void PlaylistView::SaveState() {
    if (saved_) return;
    saved_ = true;
    playingMark_->Stop();
    // The Player may be gone by now: files still queued are dropped (the main window
    // finishes them before it ends).
    adder_->Drop();
    playlist_.Shutdown();
    settings_.WriteEntries(LayoutEntries());
    autosave_.Save(playlist_);
}

// Order entries map each visual slot to its logical index, and width entries go by logical index;
// these are the keys BuildColumns reads.
std::vector<kit::IniEntry> PlaylistView::LayoutEntries() const {
    std::vector<kit::IniEntry> entries;
    const QHeaderView* header = table_->horizontalHeader();
    for (int slot = 0; slot < header->count(); ++slot)
        entries.push_back({kSection, Key("pl_column_order_%02d", slot),
                           std::to_string(header->logicalIndex(slot))});
    for (int position = 0; position < header->count(); ++position)
        entries.push_back({kSection, Key("pl_column_width_%02d", position),
                           std::to_string(ColumnWidth(position))});
    return entries;
}

void PlaylistView::SetListRedraw(bool on) {
    table_->setUpdatesEnabled(on);
}

void PlaylistView::ApplyColors(int background, int text) {
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Base, FromRgb(background));
    palette.setColor(QPalette::Window, FromRgb(background));
    palette.setColor(QPalette::Text, FromRgb(text));
    table_->setPalette(palette);
}

// Unlike ApplyColors, which the constructor uses, this one also repaints the viewport and the view
// straight away.
void PlaylistView::SetColors(int background, int text) {
    ApplyColors(background, text);
    table_->viewport()->update();
    update();
}

// Showing a column again uses its default width, not the width it had before it was hidden.
void PlaylistView::ToggleColumn(int commandId) {
    int position = ColumnByCommand(commandId);
    QHeaderView* header = table_->horizontalHeader();
    if (!header->isSectionHidden(position)) {
        header->setSectionHidden(position, true);
    } else {
        header->setSectionHidden(position, false);
        header->resizeSection(position,
                              MakeColumnTable()[static_cast<size_t>(position)].defaultWidth);
    }
    // Any manual toggle stops the default set from being reapplied at the next start.
    settings_.WriteInt(kSection, "pl_defcol", 0);
}

void PlaylistView::DefaultColumns() {
    const ColumnTable columns = MakeColumnTable();
    QHeaderView* header = table_->horizontalHeader();
    for (int position = 0; position < kColumnCount; ++position) {
        const PlaylistColumn& column = columns[static_cast<size_t>(position)];
        // Columns that are hidden by default keep whatever section size they had.
        header->setSectionHidden(position, !column.shownByDefault);
        if (column.shownByDefault) header->resizeSection(position, column.defaultWidth);
    }
}

void PlaylistView::ShowHeaderMenu(QPoint globalPos) {
    // The title item is only a label, and each column's check reflects whether it currently has a
    // nonzero width.
    FindMenuAction(headerMenu_, kMenuShowHideTitle)->setEnabled(false);
    const ColumnTable columns = MakeColumnTable();
    for (const PlaylistColumn& column : columns)
        if (QAction* action = FindMenuAction(headerMenu_, column.commandId))
            action->setChecked(ColumnWidth(ColumnByCommand(column.commandId)) != 0);
    headerMenu_->popup(globalPos);
}

void PlaylistView::ShowContextMenu(QPoint globalPos) {
    // With no selected rows no menu appears at all.
    if (playlist_.SelectedRows().empty()) return;
    bool clipboard;
    {
        // The player's clipboard is read under the player lock, and the block releases the lock
        // before the menu is touched.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        clipboard = playlist_.player().trackClipboard() != nullptr;
    }
    for (QAction* action : contextMenu_->actions()) {
        if (action->isSeparator()) continue;
        int id = action->data().toInt();
        bool available;
        // Built-in row commands are always enabled, cut and copy need the main-window sink, paste
        // also needs a track on the clipboard, and any other id needs a registered handler.
        switch (id) {
            case kMenuPlay:
            case kMenuOpenFileLocation:
            case kMenuRemove:
            case kMenuCrop:
            case kMenuQueue:
            case kMenuClearQueue:
                available = true;
                break;
            case kMenuCut:
            case kMenuCopy:
                available = static_cast<bool>(mainWindowSink_);
                break;
            case kMenuPaste:
                available = mainWindowSink_ && clipboard;
                break;
            default:
                available = handlers_.count(id) != 0;
        }
        action->setEnabled(available);
    }
    contextMenu_->popup(globalPos);
}

void PlaylistView::SortMenu() {
    FindMenuAction(sortMenu_, kMenuSortTitle)->setEnabled(false);
    QHeaderView* header = table_->horizontalHeader();
    // Pops up at the view's left edge, just below the bottom of the header.
    sortMenu_->popup(mapToGlobal(QPoint(0, header->geometry().bottom())));
}

void PlaylistView::SetCommandHandler(int menuId, std::function<void()> handler) {
    // Registering an id again replaces the earlier handler.
    handlers_[menuId] = std::move(handler);
}

void PlaylistView::SetMainWindowCommandSink(std::function<void(int)> sink) {
    mainWindowSink_ = std::move(sink);
}

void PlaylistView::SetDragTitleSink(std::function<void(const std::string&)> sink) {
    dragTitleSink_ = std::move(sink);
}

void PlaylistView::Sort(int position) {
    SortByColumn(playlist_, position);
}

void PlaylistView::OnMenuCommand(int id) {
    if (id == kMenuDefaultColumns) return DefaultColumns();
    // ColumnBySortCommand gives a column index for sort-menu ids and a negative value for all
    // others.
    if (int sortColumn = ColumnBySortCommand(id); sortColumn >= 0) return Sort(sortColumn);
    switch (id) {
        case kMenuPlay:
            return PlaySelected();
        case kMenuOpenFileLocation:
            return OpenFileLocation();
        case kMenuRemove:
            return DeleteSelected(playlist_);
        case kMenuCrop:
            return Crop(playlist_);
        case kMenuQueue:
            return AddToQueue(playlist_);
        case kMenuClearQueue:
            return ClearQueue(playlist_);
        case kMenuCut:
            if (mainWindowSink_) mainWindowSink_(kCutTracksCommand);
            return;
        case kMenuCopy:
            if (mainWindowSink_) mainWindowSink_(kCopyTracksCommand);
            return;
        case kMenuPaste:
            if (mainWindowSink_) mainWindowSink_(kPasteTracksCommand);
            return;
    }
    // Column-toggle ids are recognised by matching them against the column table, and ids matched
    // by nothing, handlers included, are ignored.
    for (const PlaylistColumn& column : MakeColumnTable())
        if (column.commandId == id) return ToggleColumn(id);
    if (auto handler = handlers_.find(id); handler != handlers_.end()) handler->second();
}

void PlaylistView::OpenFileLocation() {
    int row = playlist_.FocusedSelectedRow();
    if (row < 0) return;
    // The folder is the path up to its last slash or backslash; for example, "/a.mp3" cuts at 0
    // and gives "/", while a bare "a.mp3" gives an empty folder and nothing opens.
    std::string folder(playlist_.model().cell(row, kPathColumn));
    size_t cut = folder.find_last_of("\\/");
    // A file in the root folder opens the root itself.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut == 0 ? 1 : cut);
    // Only an existing directory is handed to the desktop.
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir()) return;
    kit::Ui().OpenWithDesktop(folder);
}

void PlaylistView::StartForwardedChange(const char* name) {
    playlist_.RecordChange(name);
    // The next QueueFile then joins this step instead of recording "Add files".
    joinForwardedAdds_ = true;
}

void PlaylistView::QueueFile(std::string path) {
    // Files forwarded one by one make one step while they come in a run, with the
    // "--addnew" or "--open" that came just before them.
    if (!joinForwardedAdds_ && adder_->idle()) playlist_.RecordChange("Add files");
    joinForwardedAdds_ = false;
    // A foreign playlist is queued as its list of files, which may be empty.
    if (formats::HasForeignPlaylistExtension(path))
        adder_->Queue(ForeignPlaylistFiles(path));
    else
        adder_->Queue(std::move(path));
}

std::vector<std::string> PlaylistView::ForeignPlaylistFiles(const std::string& path) {
    formats::Format format;
    formats::LoadedPlaylist loaded = formats::LoadPlaylistFile(path, format);
    // A .qpl under another name is left to the taggers, as any other file.
    if (format == formats::Format::Qpl) return {};
    if (!loaded.ok()) {
        TellLater("Quorvel error", LoadErrorText(path, loaded.error));
        return {};
    }
    const std::string notice = formats::SkipNotice(loaded.skipped);
    if (!notice.empty()) TellLater("Quorvel", notice);
    return std::move(loaded.files);
}

// Defers a message box to the event loop; the caption is kept as a pointer, so callers pass string
// literals.
void PlaylistView::TellLater(const char* caption, std::string text) {
    // A modal box inside a drop or a forwarded command would hold up the desktop's drag or
    // the start that forwarded it.
    QMetaObject::invokeMethod(
        this,
        [this, caption, text = std::move(text)] { kit::Ui().MessageBox(window(), caption, text); },
        Qt::QueuedConnection);
}

void PlaylistView::DropFiles(const std::vector<std::string>& paths) {
    // Forwarded files still queued land first, in a step of their own, before the drop's step is
    // recorded.
    adder_->Finish();
    playlist_.RecordChange("Drop files");
    // The row count before the drop marks where the added rows begin.
    const int first = playlist_.model().count();
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::vector<std::string> found;
        if (QFileInfo(QString::fromStdString(path)).isDir()) {
            // A folder adds its scanned files only when ScanFolder reports success.
            if (ScanFolder(path, found)) files.insert(files.end(), found.begin(), found.end());
        } else if (formats::HasForeignPlaylistExtension(path)) {
            found = ForeignPlaylistFiles(path);
            files.insert(files.end(), found.begin(), found.end());
        } else {
            // Any file is offered to the taggers, whatever its extension.
            files.push_back(path);
        }
    }
    adder_->AddNow(std::move(files));
    const int count = playlist_.model().count();
    playlist_.SelectNone();
    if (count == 0) return;
    // For example, with 10 rows and 3 added, rows 10 to 12 are selected and row 12 is focused and
    // scrolled into view.
    playlist_.SelectRows(first, count - 1, count - 1);
    table_->scrollTo(playlist_.model().index(count - 1, 0));
}

void PlaylistView::OnLibraryTracksDropped(const QByteArray& text, int row) {
    std::vector<std::string> addresses = DecodeLibraryTracks(text);
    if (!libraryDrop_) {
        // Without the library the files are added as files: an image with all its tracks.
        std::vector<std::string> paths;
        for (const std::string& address : addresses) {
            std::string path(RowFilePath(address));
            // Only consecutive duplicates are merged, so three tracks of one image in a row become
            // a single path.
            if (paths.empty() || paths.back() != path) paths.push_back(std::move(path));
        }
        return DropFiles(paths);
    }
    // Files forwarded before the drop land before it, in a step of their own.
    adder_->Finish();
    // The library handler gets the track addresses as decoded, along with the target row.
    libraryDrop_(addresses, row);
}

void PlaylistView::OnRowDragMoved(int row) {
    if (!dragTitleSink_) return;
    std::string title = "Quorvel ";
    // Row is zero-based, so row 3 shows "Quorvel | Move to 4", while -1 leaves "Quorvel ".
    if (row >= 0) title += "| Move to " + std::to_string(row + 1);
    dragTitleSink_(title);
}

void PlaylistView::OnRowDragDropped(int row) {
    std::vector<int> selected = playlist_.SelectedRows();
    // A drop with no target row, or with no selection, records no undo step.
    if (row >= 0 && !selected.empty()) playlist_.RecordChange("Drag");
    if (!selected.empty())
        playlist_.SelectRows(selected.front(), selected.front(), selected.front());
    if (row >= 0) playlist_.MoveSelected(row);
}

void PlaylistView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QModelIndex focus = playlist_.selection().currentIndex();
    // After a resize, the focused row is scrolled back into view if there is one.
    if (focus.isValid()) table_->scrollTo(focus);
}

}  // namespace playlist
