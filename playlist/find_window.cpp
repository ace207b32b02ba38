#include "playlist/find_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "playlist/playlist.h"
#include "playlist/title_search.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"

namespace playlist {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kSearchPeriodMs = 50;
constexpr size_t kMaxTextBytes = 2047;
constexpr size_t kMaxCaptionBytes = 32;
constexpr char kSection[] = "quorvel";

// The rows of `rows` that still exist: the playlist may change while the window is open.
std::vector<int> Existing(const std::vector<int>& rows, int count) {
    std::vector<int> kept;
    kept.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < count) kept.push_back(row);
    return kept;
}

}  // namespace

void OpenFindWindow(FindBox& box, QWidget* owner, Playlist& list, SettingsFile& settings) {
    if (!box.dialog) {
        auto* window = new FindWindow(box, list, settings);
        if (!window->Create(res::kFindDialog, owner)) return;
        window->show();
    }
    box.dialog->raise();
    box.dialog->activateWindow();
    if (box.edit) box.edit->setFocus();
}

FindWindow::FindWindow(FindBox& box, Playlist& list, SettingsFile& settings)
    : box_(box), list_(&list), settings_(settings) {}

bool FindWindow::OnInit() {
    box_.dialog = this;
    box_.edit = qobject_cast<QLineEdit*>(Control(res::kFindEdit));
    if (!box_.edit) return false;
    box_.edit->installEventFilter(this);
    box_.searchedLength = 0;
    box_.matches.clear();
    box_.position = 0;
    move(settings_.ReadInt(kSection, "find_wnd_x", 0),
         settings_.ReadInt(kSection, "find_wnd_y", 50));

    box_.savedSelection = list_->SelectedRows();
    box_.savedFocus = list_->FocusedRow();
    list_->SelectNone();
    WatchTitles();
    Titles();  // folded now, so that the first keystroke only searches
    SetTimer(kFindSearchTimer, kSearchPeriodMs);
    return true;
}

void FindWindow::WatchTitles() {
    const PlaylistModel* model = &list_->model();
    const auto stale = [this] { titlesStale_ = true; };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    // Renumbering rewrites the "#" cells after most edits: only a change of titles counts.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                const int title = ColumnByCommand(kTitleColumnId);
                if (topLeft.column() <= title && title <= bottomRight.column()) titlesStale_ = true;
            });
}

const TitleIndex& FindWindow::Titles() {
    if (titlesStale_ && list_) {
        titles_.Rebuild(list_->model());
        titlesStale_ = false;
    }
    return titles_;
}

void FindWindow::OnDestroy() {
    KillTimer(kFindSearchTimer);
    settings_.WriteEntries({{kSection, "find_wnd_x", std::to_string(pos().x())},
                            {kSection, "find_wnd_y", std::to_string(pos().y())}});
    if (box_.dialog == this) {
        box_.dialog = nullptr;
        box_.edit = nullptr;
    }
    // Closed by its keys, the window hands the keyboard back to the window that owns it,
    // as a closing owned window does on the desktops that have a window manager.
    if (isActiveWindow() && parentWidget()) parentWidget()->activateWindow();
}

void FindWindow::OnCommand(int id) {
    if (id == kIdOk) Accept(QGuiApplication::queryKeyboardModifiers());
    if (id == kIdCancel) Cancel();
}

void FindWindow::OnTimer(int id) {
    if (id == kFindSearchTimer) SearchTick();
}

bool FindWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_.edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Accept(key->modifiers());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Cancel();
            return true;
        }
    }
    return kit::Dialog::eventFilter(watched, event);
}

std::string FindWindow::EditText() const {
    if (!box_.edit) return {};
    const QByteArray text = box_.edit->text().toUtf8();
    return std::string(CutUtf8(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                               kMaxTextBytes));
}

void FindWindow::SearchTick() {
    // A window the desktop has not activated yet has not lost the focus: it closes only
    // once the focus has been in the edit line and gone elsewhere.
    const bool focused = box_.edit && box_.edit->hasFocus();
    hadFocus_ = hadFocus_ || focused;
    if (!focused) {
        if (hadFocus_) Destroy();
        return;
    }
    // Titles changed while the window is open are folded again here, between keystrokes,
    // at most once a tick however often the playlist changes.
    Titles();
    const std::string text = EditText();
    // Typing over a selection with text of the same length does not search again.
    if (text.size() == box_.searchedLength) return;
    box_.searchedLength = text.size();
    Search(text);
    ShowCaption(text);
}

void FindWindow::Search(const std::string& text) {
    box_.matches.clear();
    box_.position = 0;
    if (!list_) return;
    box_.matches = Titles().Find(text);
    if (box_.matches.empty()) {
        list_->SelectNone();
        return;
    }
    list_->SelectOnly(box_.matches, box_.matches.front());
    list_->ShowRow(box_.matches.front());
}

void FindWindow::Step(bool back) {
    const size_t count = box_.matches.size();
    if (count == 0) {
        box_.position = 0;
        return;
    }
    if (back)
        box_.position = box_.position == 0 ? count - 1 : box_.position - 1;
    else
        box_.position = box_.position + 1 >= count ? 0 : box_.position + 1;
    if (!list_) return;
    const int row = box_.matches[box_.position];
    list_->FocusRow(row);
    list_->ShowRow(row);
}

void FindWindow::ShowCaption(const std::string& text) {
    std::string caption = "Find";
    if (!text.empty() && box_.matches.empty()) {
        caption += " | Zero";
    } else if (!text.empty()) {
        caption += " | #" + std::to_string(box_.matches[box_.position] + 1) + " " +
                   std::to_string(box_.position + 1) + ":" + std::to_string(box_.matches.size());
    }
    caption.resize(std::min(caption.size(), kMaxCaptionBytes));
    setWindowTitle(QString::fromStdString(caption));
}

void FindWindow::Accept(Qt::KeyboardModifiers modifiers) {
    const std::string text = EditText();
    // Text typed since the last tick is searched first, so that a quick Enter acts on the
    // matches of what the user sees.
    if (text.size() != box_.searchedLength) {
        box_.searchedLength = text.size();
        Search(text);
    }
    if (modifiers & Qt::ControlModifier) {
        const size_t count = box_.matches.size();
        if (list_) {
            list_->SelectNone();
            if (count > 0) {
                const int row = box_.matches[box_.position];
                list_->SelectOnly(Existing({row}, list_->model().count()), row);
                list_->ShowRow(row);
            }
        }
        box_.matches.clear();
        if (text.empty() || count == 0) RestoreSelection();
        Destroy();
        return;
    }
    if (text.empty()) {
        ShowCaption(text);
        return;
    }
    Step(modifiers & Qt::ShiftModifier);
    ShowCaption(text);
}

void FindWindow::Cancel() {
    RestoreSelection();
    Destroy();
}

void FindWindow::RestoreSelection() {
    if (!list_) return;
    const int count = list_->model().count();
    const int focus = box_.savedFocus < count ? box_.savedFocus : -1;
    list_->SelectOnly(Existing(box_.savedSelection, count), focus);
    list_->ShowRow(focus);
}

}  // namespace playlist
