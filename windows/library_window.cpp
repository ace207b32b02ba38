/*
 * A window over the host's library index that lets the user filter tracks, group them in a tree
 * and send them to the playlist or the properties. The window holds the index it shows in a
 * shared_ptr and hands the raw pointer to LibraryTreeModel. The search field's text goes through
 * LibrarySearch into the model's shown flags. When the host reports a new index, Refresh swaps it
 * in and finds open nodes and selected rows again by their texts. Every action gathers track ids
 * through ChosenTracks, then turns them into addresses or paths through the index. The window's
 * place is written once, whichever of Close, closeEvent or the destructor comes first.
 */
#include "windows/library_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

#include "playlist/playlist.h"
#include "settings/settings_file.h"
#include "windows/window_place.h"

namespace windows {

namespace {

// The settings name and the default geometry of the window, used both to restore its place and to
// write it back.
const WindowPlace kDefaultPlace{"library", 120, 120, 440, 560};
// A search that shows at most this many tracks opens every node, so they are all in sight.
constexpr size_t kExpandAllLimit = 200;

struct GroupingItem {
    const char* text;
    LibraryGrouping grouping;
};
// The box's item at position i is added from kGroupings[i], so the combo's current index picks the
// grouping directly.
const GroupingItem kGroupings[] = {
    {"Artist", LibraryGrouping::Artist}, {"Album artist", LibraryGrouping::AlbumArtist},
    {"Genre", LibraryGrouping::Genre},   {"Year", LibraryGrouping::Year},
    {"Folder", LibraryGrouping::Folder},
};

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

// A window already in `slot` is only raised, activated and given the search focus; a new one is
// shown first. The slot is a QPointer, so once a closed window deletes itself the slot reads null
// and the next call builds a fresh window.
LibraryWindow* LibraryWindow::Open(QPointer<LibraryWindow>& slot, QWidget* owner,
                                   LibraryWindowEnv env) {
    if (!slot) {
        slot = new LibraryWindow(owner, std::move(env));
        slot->show();
    }
    slot->raise();
    slot->activateWindow();
    slot->search_->setFocus();
    return slot;
}

// The place is saved before the delete; placeSaved_ then keeps the destructor's own SavePlace from
// writing a second time.
void LibraryWindow::Close(QPointer<LibraryWindow>& slot) {
    if (!slot) return;
    slot->SavePlace();
    delete slot.data();
    slot = nullptr;
}

LibraryWindow::LibraryWindow(QWidget* owner, LibraryWindowEnv env)
    : QWidget(owner, Qt::Window), env_(std::move(env)) {
    // Closing deletes the window after closeEvent has saved its place, and any QPointer slot
    // holding it turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Media library"));
    BuildControls();
    BuildMenu();
    RestoreWindowPlace(*this, *env_.settings, kDefaultPlace);
    // The host builds its index in the background: the window shows what is ready now and
    // fills in when the next one is.
    index_ = env_.library->Current();
    // The model keeps only a raw pointer; index_ owns the index and so keeps it alive for as long
    // as the model reads it.
    model_->SetIndex(index_.get());
    ShowStatus();
    // Both signals are connected before Update is asked for, so an indexReady that follows from it
    // reaches Refresh.
    connect(env_.library, &LibraryHost::changed, this, &LibraryWindow::ShowStatus);
    connect(env_.library, &LibraryHost::indexReady, this, &LibraryWindow::Refresh);
    env_.library->Update();
}

LibraryWindow::~LibraryWindow() {
    SavePlace();
}

void LibraryWindow::BuildControls() {
    grouping_ = new QComboBox(this);
    for (const GroupingItem& item : kGroupings) grouping_->addItem(QString::fromUtf8(item.text));
    grouping_->setAccessibleName(QStringLiteral("Group by"));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    model_ = new LibraryTreeModel(this);
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    // Every row the same height: the view lays out 100,000 rows without asking for them.
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setDragEnabled(true);
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    tree_->setDefaultDropAction(Qt::CopyAction);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    status_ = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grouping_);
    layout->addWidget(search_);
    layout->addWidget(tree_, 1);
    layout->addWidget(status_);

    connect(grouping_, &QComboBox::currentIndexChanged, this, [this](int at) {
        // -1 comes when the box has no current item; any other index outside the table is ignored
        // as well.
        if (at < 0 || at >= static_cast<int>(std::size(kGroupings))) return;
        model_->SetGrouping(kGroupings[at].grouping);
    });
    connect(search_, &QLineEdit::textChanged, this, &LibraryWindow::ApplySearch);
    // A double click adds the tracks under the clicked node alone, whatever else is selected, and
    // does nothing while there is no playlist.
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        playlist::Playlist* list = env_.playlist ? env_.playlist() : nullptr;
        if (list) SendToPlaylist(*list, env_.library->library(), Addresses(model_->TracksOf({index})),
                                 LibraryAction::Add);
    });
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { menu_->popup(tree_->viewport()->mapToGlobal(at)); });
    search_->installEventFilter(this);
    tree_->installEventFilter(this);
}

void LibraryWindow::BuildMenu() {
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("&Add"), this, [this] { Perform(LibraryAction::Add); });
    menu_->addAction(QStringLiteral("&Replace"), this,
                     [this] { Perform(LibraryAction::Replace); });
    menu_->addAction(QStringLiteral("&Play"), this, [this] { Perform(LibraryAction::Play); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("P&roperties"), this, [this] { ShowProperties(); });
}

void LibraryWindow::ApplySearch() {
    const std::string text = search_->text().toStdString();
    model_->SetShown(searcher_.Find(*index_, text));
    // For example, a search that finds 150 tracks opens every node, while one that finds 201, or
    // an empty search that shows everything, leaves the nodes as they were.
    if (!searcher_.showsAll() && model_->shownTracks().size() <= kExpandAllLimit)
        tree_->expandAll();
    ShowStatus();
}

void LibraryWindow::ShowStatus() {
    QString text = QStringLiteral("%1 of %2 tracks")
                       .arg(model_->shownTracks().size())
                       .arg(index_ ? index_->size() : 0);
    // Until the host is ready the count gives way to a reading note; while it scans, the note
    // follows the count, as in "120 of 5000 tracks | Scanning the music folders...".
    if (!env_.library->Ready())
        text = QStringLiteral("Reading the library...");
    else if (env_.library->Scanning())
        text += QStringLiteral(" | Scanning the music folders...");
    status_->setText(text);
}

std::vector<uint32_t> LibraryWindow::ChosenTracks() const {
    QModelIndexList chosen = tree_->selectionModel()->selectedIndexes();
    // The current row counts only while the tree has the focus. A row left current while the user
    // types in the search field therefore does not take the place of the search's results.
    if (chosen.isEmpty() && tree_->currentIndex().isValid() && tree_->hasFocus())
        chosen.push_back(tree_->currentIndex());
    if (!chosen.isEmpty()) return model_->TracksOf(chosen);
    // Typed and nothing picked: what the search found.
    if (!searcher_.showsAll()) return model_->shownTracks();
    // With no selection and no filter the list is empty, so the actions get no tracks.
    return {};
}

void LibraryWindow::Perform(LibraryAction action) {
    playlist::Playlist* list = env_.playlist ? env_.playlist() : nullptr;
    if (!list) return;
    SendToPlaylist(*list, env_.library->library(), Addresses(ChosenTracks()), action);
}

void LibraryWindow::ShowProperties() {
    if (!env_.showProperties) return;
    std::vector<std::string> paths = Paths(ChosenTracks());
    if (!paths.empty()) env_.showProperties(std::move(paths));
}

void LibraryWindow::Refresh() {
    ShowStatus();
    // When the index shown is still the newest, only the status text changes and the tree keeps
    // its rows.
    if (env_.library->Current() == index_) return;
    // What was open and chosen is found again by its texts in the new tree.
    std::vector<QStringList> open;
    // Only first-level nodes and their albums are recorded, as those are the levels that have
    // children to open.
    for (int top = 0; top < model_->rowCount(); ++top) {
        const QModelIndex node = model_->index(top, 0);
        if (!tree_->isExpanded(node)) continue;
        open.push_back(model_->NamesOf(node));
        for (int album = 0; album < model_->rowCount(node); ++album)
            if (tree_->isExpanded(model_->index(album, 0, node)))
                open.push_back(model_->NamesOf(model_->index(album, 0, node)));
    }
    std::vector<QStringList> chosen;
    for (const QModelIndex& index : tree_->selectionModel()->selectedIndexes())
        chosen.push_back(model_->NamesOf(index));

    // The old index stays alive until the model has let go of it.
    const std::shared_ptr<const LibraryIndex> old = std::exchange(index_, env_.library->Current());
    // The searcher is started afresh for the new index, then run again with the field's current
    // text so the filter carries over the swap.
    searcher_.Reset();
    model_->SetIndex(index_.get());
    model_->SetShown(searcher_.Find(*index_, search_->text().toStdString()));
    for (const QStringList& names : open) tree_->expand(model_->Find(names));
    for (const QStringList& names : chosen) {
        const QModelIndex found = model_->Find(names);
        if (found.isValid()) tree_->selectionModel()->select(found, QItemSelectionModel::Select);
    }
    ShowStatus();
}

std::vector<std::string> LibraryWindow::Addresses(const std::vector<uint32_t>& tracks) const {
    std::vector<std::string> addresses;
    addresses.reserve(tracks.size());
    for (uint32_t track : tracks) addresses.push_back(index_->Address(track));
    return addresses;
}

std::vector<std::string> LibraryWindow::Paths(const std::vector<uint32_t>& tracks) const {
    std::vector<std::string> paths;
    paths.reserve(tracks.size());
    // The tracks of one image are one file to the properties.
    for (uint32_t track : tracks) {
        std::string path = index_->Path(track);
        if (paths.empty() || paths.back() != path) paths.push_back(std::move(path));
    }
    return paths;
}

bool LibraryWindow::EnterKey(QKeyEvent& key) {
    if (!IsEnter(key)) return false;
    // Ctrl+Enter plays the chosen tracks; plain Enter adds them.
    Perform(key.modifiers() & Qt::ControlModifier ? LibraryAction::Play : LibraryAction::Add);
    return true;
}

bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    // Events other than key presses take the base class's path untouched.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto& key = static_cast<QKeyEvent&>(*event);
    if (EnterKey(key)) return true;
    // Down moves into the tree only when it has rows; otherwise the key goes on to the search
    // field.
    if (watched == search_ && key.key() == Qt::Key_Down && model_->rowCount() > 0) {
        // Down from the search field goes to the first of what it found.
        tree_->setFocus();
        tree_->setCurrentIndex(model_->index(0, 0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // close() runs closeEvent, which saves the place, and WA_DeleteOnClose then deletes the
        // window.
        close();
        return;
    }
    if (EnterKey(*event)) return;
    QWidget::keyPressEvent(event);
}

void LibraryWindow::SavePlace() {
    // Close, closeEvent and the destructor all call this, so the flag limits the write to one per
    // window.
    if (placeSaved_) return;
    placeSaved_ = true;
    env_.settings->WriteEntries(WindowPlaceEntries(*this, kDefaultPlace));
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
    SavePlace();
    QWidget::closeEvent(event);
}

}  // namespace windows
