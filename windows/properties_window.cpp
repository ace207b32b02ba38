/*
 * Shows a table of key/value rows, one block per file in a list of paths fixed when the window
 * opens, while a loader thread makes tag readers in the background. The loader takes paths in
 * order under lock_, queues each reader in ready_ and counts files with no reader in passedOver_.
 * A timer on the UI thread takes the oldest reader on each tick, appends its rows to
 * PropertiesModel and updates the count in the title. Column widths and order, colours and the
 * window place are read from the settings at init. The place and column state are written back in
 * OnDestroy, after the loader has been joined.
 */
#include "windows/properties_window.h"

#include <quorvel_plugin.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "kit/number_text.h"
#include "kit/thread_priority.h"
#include "plugin_host/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/window_place.h"

namespace windows {

namespace {

constexpr char kSection[] = "quorvel";
constexpr char kPreferences[] = "preferences";
constexpr char kTitle[] = "Properties";
// The "Value" column takes the list's width but the "Key" column and this margin.
constexpr int kValueColumnMargin = 20;

struct Column {
    const char* title;
    int defaultWidth;
};
// Widths used when the settings hold none; the indexes are the logical columns.
constexpr Column kColumns[] = {{"Key", 150}, {"Value", 450}};
constexpr int kColumnCount = 2;

const WindowPlace kDefaultPlace{"properties", 50, 50, 640, 480};

std::string ColumnKey(const char* family, int index) {
    char key[48];
    // Gives keys such as "properties_width_00" and "properties_order_01".
    std::snprintf(key, sizeof key, "properties_%s_%02d", family, index);
    return key;
}

// "Properties | Loading 1,234 of 10,012" until every file had its turn, then "Properties".
std::string TitleText(size_t done, size_t total) {
    // A total of zero gives the plain title at once.
    if (done >= total) return kTitle;
    return std::string(kTitle) + " | Loading " + kit::GroupThousands(static_cast<long long>(done)) +
           " of " + kit::GroupThousands(static_cast<long long>(total));
}

// 0xRRGGBB as a colour.
QColor Rgb(int value) {
    // 0xC0C0C0 gives (192, 192, 192).
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace

// The rows of the list: key and value texts, appended a block at a time.
class PropertiesModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : kColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles get an empty QVariant, so the view uses its defaults for them.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const PropertyRow& row = rows_[static_cast<size_t>(index.row())];
        return QString::fromStdString(index.column() == 0 ? row.first : row.second);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Only the horizontal header has titles; the vertical one is hidden in OnInit.
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
            section >= kColumnCount)
            return {};
        return QString::fromLatin1(kColumns[section].title);
    }

    // Appends an empty row first unless the list is empty, then `block`; one change.
    void AppendBlock(std::vector<PropertyRow> block) {
        // With 5 rows and a block of 3, first is 5 and count is 4. Rows 5 to 8 are announced: row
        // 5 is the empty separator and rows 6 to 8 come from the block. The first block gets no
        // separator.
        const int first = rowCount();
        const int count = static_cast<int>(block.size()) + (first > 0 ? 1 : 0);
        beginInsertRows(QModelIndex(), first, first + count - 1);
        if (first > 0) rows_.emplace_back();
        for (PropertyRow& row : block) rows_.push_back(std::move(row));
        endInsertRows();
    }
    // The caller keeps index below rowCount, as Cell does.
    const PropertyRow& row(int index) const { return rows_[static_cast<size_t>(index)]; }

  private:
    std::vector<PropertyRow> rows_;
};

PropertiesWindow::PropertiesWindow(SettingsFile& settings, std::vector<std::string> paths,
                                   PropertiesOptions options)
    : settings_(settings), options_(std::move(options)), paths_(std::move(paths)) {}

PropertiesWindow::~PropertiesWindow() {
    // Normally OnDestroy has stopped it already; a window that never initialised has none.
    StopLoader();
}

PropertiesWindow* PropertiesWindow::Open(QPointer<PropertiesWindow>& slot, QWidget* owner,
                                         SettingsFile& settings, std::vector<std::string> paths,
                                         PropertiesOptions options) {
    if (paths.empty()) return nullptr;
    if (slot && !slot->IsDestroyed()) {
        slot->raise();
        slot->activateWindow();
        return slot;
    }
    auto* window = new PropertiesWindow(settings, std::move(paths), std::move(options));
    // A failed Create returns null and leaves slot unchanged.
    if (!window->Create(res::kPropertiesDialog, owner)) return nullptr;
    slot = window;
    window->show();
    return window;
}

bool PropertiesWindow::OnInit() {
    QWidget* frame = Control(res::kPropertiesList);
    // Without the list frame the dialog fails to initialise.
    if (!frame) return false;
    list_ = new QTableView(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // The model is a child of the list, so Qt deletes it with the list.
    model_ = new PropertiesModel(list_);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    // Fixed row heights: adding a block never measures the rows already there.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    // Columns can be dragged; SaveState stores the order they end in.
    list_->horizontalHeader()->setSectionsMovable(true);
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    sizer_.Attach(this);
    // The frame fills the sizer's single cell and follows resizes through OnSize.
    sizer_.Add(frame, 0, 0, 1, 1);
    RestoreWindowPlace(*this, settings_, kDefaultPlace);
    RestoreColumns();
    // When the preferences hold no colours, the defaults are a black background and light grey
    // text.
    SetColors(settings_.ReadInt(kPreferences, "pl_bg_color", 0),
              settings_.ReadInt(kPreferences, "pl_txt_color", 0xC0C0C0));

    // Shows "Properties | Loading 0 of N" before anything loads.
    ShowTitle(TitleText(0, paths_.size()));
    // Starts the loader only once, after clearing stop_ so that its loop runs.
    if (!loader_.joinable()) {
        stop_ = false;
        loader_ = std::thread([this] { LoaderMain(); });
    }
    SetTimer(kPropertiesTimer, options_.timerPeriodMs);
    return true;
}

void PropertiesWindow::RestoreColumns() {
    QHeaderView* header = list_->horizontalHeader();
    for (int i = 0; i < kColumnCount; ++i) {
        int width = settings_.ReadInt(kSection, ColumnKey("width", i), kColumns[i].defaultWidth);
        // A negative stored width becomes 0.
        header->resizeSection(i, std::max(width, 0));
    }
    // The stored order is used only when it names every column once.
    int order[kColumnCount];
    bool seen[kColumnCount] = {};
    for (int position = 0; position < kColumnCount; ++position) {
        int column = settings_.ReadInt(kSection, ColumnKey("order", position), position);
        // On any out-of-range or repeated entry the default order stays, while the widths read
        // above stay applied.
        if (column < 0 || column >= kColumnCount || seen[column]) return;
        seen[column] = true;
        order[position] = column;
    }
    // Moves each stored column in turn to its position, from the left. Positions already set hold
    // other columns, so each move only shifts columns to their right. Stored {1, 0}: column 1
    // moves from visual 1 to 0, and column 0 is then already at 1.
    for (int position = 0; position < kColumnCount; ++position)
        header->moveSection(header->visualIndex(order[position]), position);
}

void PropertiesWindow::SetColors(int background, int text) {
    // Ignored before OnInit has made the list and after the window is destroyed.
    if (!list_ || IsDestroyed()) return;
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, Rgb(background));
    // AlternateBase equal to Base makes any alternating rows share the background.
    palette.setColor(QPalette::AlternateBase, Rgb(background));
    palette.setColor(QPalette::Text, Rgb(text));
    list_->setPalette(palette);
    list_->viewport()->update();
}

void PropertiesWindow::LoaderMain() {
    kit::LowerCurrentThreadPriority();
    const TagReaderFactory& create = options_.createTagger;
    std::unique_lock<std::mutex> lock(lock_);
    while (!stop_) {
        // One reader per pass: files no plugin reads are passed over in the same pass.
        while (!stop_ && nextPath_ < paths_.size()) {
            // nextPath_ advances before the unlock, so no path is given out twice.
            const std::string path = paths_[nextPath_++];
            // The reader is made without the lock, so the window never waits for a file.
            lock.unlock();
            // The unique_ptr takes ownership of the raw pointer the factory returns; an empty
            // factory falls back to the plugin host.
            std::unique_ptr<quorvel::TagReader> reader(create ? create(path.c_str())
                                                              : host::CreateTagger(path.c_str()));
            lock.lock();
            if (reader) {
                ready_.push_back(std::move(reader));
                // A reader ends the pass and the loader pauses for loaderPauseMs, so at most one
                // reader is made per pause.
                break;
            }
            // A file with no reader is counted, and the next path is tried at once.
            ++passedOver_;
        }
        // The predicate returns at once when stop_ is set. StopLoader sets it under lock_ before
        // notifying, so the flag cannot be missed.
        wake_.wait_for(lock, std::chrono::milliseconds(options_.loaderPauseMs),
                       [this] { return stop_.load(); });
    }
}

void PropertiesWindow::StopLoader() {
    // Does nothing when no loader runs, so both OnDestroy and the destructor can call it.
    if (!loader_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    loader_.join();
}

bool PropertiesWindow::Idle() {
    std::lock_guard<std::mutex> lock(lock_);
    return nextPath_ >= paths_.size() && ready_.empty();
}

void PropertiesWindow::OnTimer(int id) {
    if (id == kPropertiesTimer) ShowNextBlock();
}

void PropertiesWindow::ShowNextBlock() {
    std::unique_ptr<quorvel::TagReader> reader;
    size_t passedOver, total;
    {
        // The loader holds the lock only for moments, but a loader thread that is not
        // scheduled while it holds it must not stop the interface: the next tick looks again.
        std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        if (!ready_.empty()) {
            // The oldest first, so that the blocks come in the selection's order however
            // many readers were queued between two ticks (taking the newest would scramble
            // a large selection).
            reader = std::move(ready_.front());
            ready_.pop_front();
        }
        // Copied under the lock; the title is built after the lock is released.
        passedOver = passedOver_;
        total = paths_.size();
    }
    if (reader) {
        // Updates are off while the block goes in, so the view repaints once.
        list_->setUpdatesEnabled(false);
        // PropertyRows reads the reader on the UI thread, outside the lock, and the reader is
        // destroyed when this method returns.
        model_->AppendBlock(PropertyRows(*reader));
        list_->setUpdatesEnabled(true);
        ++shown_;
    }
    // With 10 paths, 3 blocks shown and 2 files passed over, the title reads "Properties | Loading
    // 5 of 10". Readers still queued count as not done.
    ShowTitle(TitleText(shown_ + passedOver, total));
}

void PropertiesWindow::ShowTitle(const std::string& title) {
    // Called on every tick; an unchanged title is not set again.
    if (title_ == title) return;
    title_ = title;
    setWindowTitle(QString::fromStdString(title));
}

void PropertiesWindow::OnSize(kit::SizeKind kind) {
    if (kind == kit::SizeKind::Minimized) return;
    // The sizer runs first so the frame has its new width before the value column is fitted.
    sizer_.Layout();
    FitValueColumn();
}

void PropertiesWindow::FitValueColumn() {
    if (!list_) return;
    QHeaderView* header = list_->horizontalHeader();
    // With a frame 640 wide and a key column of 150, the value column becomes 470. A key column
    // wider than the frame gives 0. Section 0 is the logical Key column wherever it was dragged.
    int width =
        Control(res::kPropertiesList)->width() - header->sectionSize(0) - kValueColumnMargin;
    header->resizeSection(1, std::max(width, 0));
}

int PropertiesWindow::RowCount() const {
    return model_ ? model_->rowCount() : 0;
}

std::string PropertiesWindow::Cell(int row, int column) const {
    // A row out of range, or a call before the model exists, gives an empty string; any column
    // other than 0 gives the value.
    if (!model_ || row < 0 || row >= model_->rowCount()) return {};
    const PropertyRow& r = model_->row(row);
    return column == 0 ? r.first : r.second;
}

void PropertiesWindow::OnCommand(int id) {
    if (id == res::kCmdCancel) Destroy();
}

void PropertiesWindow::keyPressEvent(QKeyEvent* event) {
    // Escape goes through the cancel command, which OnCommand turns into Destroy.
    if (event->key() == Qt::Key_Escape) return SendCommand(res::kCmdCancel);
    kit::Dialog::keyPressEvent(event);
}

void PropertiesWindow::OnDestroy() {
    // The timer is killed first so ShowNextBlock no longer runs. The loader is joined before the
    // queue and paths it uses are cleared.
    KillTimer(kPropertiesTimer);
    StopLoader();
    {
        std::lock_guard<std::mutex> lock(lock_);
        nextPath_ = 0;
        while (!ready_.empty()) ready_.pop_back();  // the last queued first
    }
    // Saved while list_ still exists, because SaveState reads its header.
    SaveState();
    std::lock_guard<std::mutex> lock(lock_);
    paths_.clear();
}

void PropertiesWindow::SaveState() {
    std::vector<kit::IniEntry> entries = WindowPlaceEntries(*this, kDefaultPlace);
    QHeaderView* header = list_->horizontalHeader();
    // For each visual position, stores the logical column shown there, the form RestoreColumns
    // reads back.
    for (int position = 0; position < kColumnCount; ++position)
        entries.push_back({kSection, ColumnKey("order", position),
                           std::to_string(header->logicalIndex(position))});
    for (int column = 0; column < kColumnCount; ++column)
        entries.push_back(
            {kSection, ColumnKey("width", column), std::to_string(header->sectionSize(column))});
    settings_.WriteEntries(entries);
}

}  // namespace windows
