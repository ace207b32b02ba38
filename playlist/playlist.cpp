#include "playlist/playlist.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "kit/memory_advice.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/cell_text.h"
#include "playlist/cue_rows.h"
#include "playlist/foreign_playlists.h"
#include "playlist/playlist_reader.h"
#include "playlist/playlist_writer.h"
#include "playlist/row_reader.h"
#include "plugin_host/plugin_host.h"

namespace playlist {

namespace {
using playback::PlayerLock;
using playback::PlayerLockGuard;

const int kPathColumn = ColumnByCommand(kFilePathColumnId);
const int kNumberColumn = ColumnByCommand(kNumberColumnId);

using Clock = std::chrono::steady_clock;
constexpr auto kAppendPeriod = std::chrono::milliseconds(16);

// Moves `added` into `list` before position `at`. A list that must grow gets its new
// storage whole, with huge pages where it is large: pasting 100,000 rows doubles a list of
// megabytes, and touching fresh memory page by page costs more than the moves.
void InsertPaths(playback::PathList& list, int at, playback::PathList&& added) {
    const auto first = std::make_move_iterator(added.begin());
    const auto last = std::make_move_iterator(added.end());
    const size_t size = list.size() + added.size();
    if (size <= list.capacity()) {
        list.insert(list.begin() + at, first, last);
        return;
    }
    playback::PathList grown;
    grown.reserve(std::max(size, list.size() * 2));
    kit::AdviseHugePages(grown.data(), grown.capacity() * sizeof(std::string));
    grown.insert(grown.end(), std::make_move_iterator(list.begin()),
                 std::make_move_iterator(list.begin() + at));
    grown.insert(grown.end(), first, last);
    grown.insert(grown.end(), std::make_move_iterator(list.begin() + at),
                 std::make_move_iterator(list.end()));
    list.swap(grown);
}

}  // namespace

Playlist::Playlist(playback::Player& player, PlaylistOptions options, QObject* parent)
    : QObject(parent),
      player_(player),
      createTagger_(std::move(options.createTagger)),
      model_(this),
      selection_(&model_, this),
      ui_(this) {
    if (!createTagger_) createTagger_ = host::CreateTagger;
}

Playlist::~Playlist() {
    ui_.Close();
}

void Playlist::Shutdown() {
    ui_.Close();
}

void Playlist::AppendRows(std::vector<CellTexts>& rows, const std::vector<std::string>* paths) {
    int first = model_.count();
    std::vector<int32_t> keys(rows.size());
    playback::PathList added;
    added.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        int row = first + static_cast<int>(i);
        keys[i] = row;
        rows[i][static_cast<size_t>(kNumberColumn)] = FormatRowNumber(row);
        added.push_back(paths ? (*paths)[i] : rows[i][static_cast<size_t>(kPathColumn)]);
    }
    model_.appendRows(std::move(rows), keys);
    PlayerLockGuard lock(PlayerLock());
    playback::PathList& list = player_.pathList();
    list.insert(list.end(), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
}

void Playlist::AppendStore(RowStore& rows) {
    const int first = model_.count();
    playback::PathList added;
    added.reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        rows.setKey(i, first + i);
        rows.setNumber(i, kNumberColumn, FormatRowNumber(first + i));
        added.emplace_back(rows.cell(i, kPathColumn));
    }
    model_.insertRows(first, std::move(rows));
    PlayerLockGuard lock(PlayerLock());
    playback::PathList& list = player_.pathList();
    list.insert(list.end(), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
}

void Playlist::AddFile(const std::string& path) {
    FileRows file = ReadFileRows(path, createTagger_);
    if (!file.problem.empty())
        ui_.Run([&] { emit rowsRefused(QString::fromStdString(file.problem)); });
    if (file.rows.empty()) return;
    // The PathList holds the path as given until the next SyncPaths; a track's, its address.
    std::vector<std::string> paths;
    for (const CellTexts& row : file.rows)
        paths.push_back(RowTrackRange(row[kPathCell]) ? row[kPathCell] : path);
    ui_.Run([&] { AppendRows(file.rows, &paths); });
}

bool Playlist::AddRows(std::vector<ReadRow>& read) {
    std::vector<CellTexts> rows;
    std::vector<std::string> paths;
    std::string problems;
    rows.reserve(read.size());
    paths.reserve(read.size());
    for (ReadRow& row : read) {
        if (!row.problem.empty()) problems += (problems.empty() ? "" : "\n\n") + row.problem;
        if (!row.cells) continue;
        // A track of an image is known to the Player by its play address, not its image.
        const bool track = RowTrackRange((*row.cells)[kPathCell]).has_value();
        paths.push_back(track ? (*row.cells)[kPathCell] : std::move(row.path));
        rows.push_back(std::move(*row.cells));
        for (CellTexts& more : row.more) {
            paths.push_back(more[kPathCell]);
            rows.push_back(std::move(more));
        }
    }
    read.clear();
    if (!problems.empty() && !ui_.Run([&] { emit rowsRefused(QString::fromStdString(problems)); }))
        return false;
    if (rows.empty()) return true;
    return ui_.Run([&] { AppendRows(rows, &paths); });
}

void Playlist::Clear() {
    ui_.Run([&] {
        model_.clear();
        playback::PathList old;
        {
            PlayerLockGuard lock(PlayerLock());
            old.swap(player_.pathList());
            player_.setCurrentIndex(0);
        }
    });
}

bool Playlist::ReadLines(LineSource& lines, ReadCounts* counts) {
    // Rows read meanwhile reach the list together about once per frame, so that a long
    // playlist is laid out and painted a few times while it loads, not after every batch.
    RowStore pending;
    Clock::time_point lastAppend = Clock::now();
    bool open = true;
    auto append = [&] {
        if (open && !pending.empty()) open = ui_.Run([&] { AppendStore(pending); });
        pending.clear();
        lastAppend = Clock::now();
        return open;
    };
    auto take = [&](RowStore& rows) {
        pending.insertBlock(pending.size(), std::move(rows));
        return Clock::now() - lastAppend < kAppendPeriod || append();
    };
    const bool read = ReadPlaylistRows(lines, take, counts);
    append();
    return read;
}

bool Playlist::ReadFile(const std::string& path, ReadCounts* counts) {
    FileLines lines;
    if (!lines.Open(path)) return false;
    return ReadLines(lines, counts);
}

bool Playlist::AppendReadRows(RowStore& rows) {
    return rows.empty() || ui_.Run([&] { AppendStore(rows); });
}

bool Playlist::ReadMemory(std::string_view text) {
    MemoryLines lines(text);
    return ReadLines(lines);
}

bool Playlist::WriteFile(const std::string& path) const {
    return WritePlaylistAs(path, model_.rows());
}

void Playlist::RecordChange(const char* name) {
    if (!recording_ || openChanges_ > 0) return;
    history_.Record(name, CaptureState());
    emit historyChanged();
}

bool Playlist::Undo() {
    ListState state = CaptureState();
    if (!history_.Undo(state)) return false;
    RestoreState(state);
    emit historyChanged();
    return true;
}

bool Playlist::Redo() {
    ListState state = CaptureState();
    if (!history_.Redo(state)) return false;
    RestoreState(state);
    emit historyChanged();
    return true;
}

ListState Playlist::CaptureState() {
    ListState state;
    state.rows = model_.rows().Share(&state.rowBytes);
    for (const QItemSelectionRange& range : selection_.selection())
        state.selected.emplace_back(range.top(), range.bottom());
    state.focus = FocusedRow();
    PlayerLockGuard lock(PlayerLock());
    state.current = player_.currentIndex();
    state.currentPath = player_.currentPath();
    state.queue = player_.playQueue();
    return state;
}

void Playlist::RestoreState(ListState& state) {
    selection_.clear();
    model_.replaceRows(std::move(state.rows));
    model_.setKeysAndNumbers(kNumberColumn);
    SyncPaths();
    clampedCurrent_.reset();
    {
        PlayerLockGuard lock(PlayerLock());
        // A loaded track stays what it is: its row is the one current before when that row
        // still plays it, else the first row that does; a track no row plays any more goes
        // on playing from the row current before. With nothing loaded the current row and
        // its path come back as they were.
        const playback::PathList& paths = player_.pathList();
        const int count = static_cast<int>(paths.size());
        int current = std::clamp(state.current, 0, count > 0 ? count - 1 : 0);
        if (!player_.isLoaded()) {
            // The path stays as it is when the row was not the current path's (a list
            // cleared, or the current row removed).
            if (current < count && paths[static_cast<size_t>(current)] == state.currentPath)
                player_.SetCurrentTrack(current);
            else
                player_.setCurrentIndex(current);
        } else {
            const std::string& playing = player_.currentPath();
            if (current >= count || paths[static_cast<size_t>(current)] != playing) {
                const auto found = std::find(paths.begin(), paths.end(), playing);
                if (found != paths.end()) current = static_cast<int>(found - paths.begin());
            }
            player_.setCurrentIndex(current);
        }
        player_.playQueue() = std::move(state.queue);
    }
    QItemSelection ranges;
    for (const auto& [first, last] : state.selected)
        if (last < model_.count())
            ranges.append(
                QItemSelectionRange(model_.index(first, 0), model_.index(last, kColumnCount - 1)));
    if (!ranges.isEmpty()) selection_.select(ranges, QItemSelectionModel::Select);
    FocusRow(state.focus);
    ShowRow(state.focus);
}

void Playlist::PlaySelected() {
    int row = FocusedSelectedRow();
    if (row < 0) return;
    PlayerLockGuard lock(PlayerLock());
    player_.StopPlayback();
    player_.PlayTrack(row, true);
}

void Playlist::SyncPaths() {
    playback::PathList fresh;
    fresh.reserve(static_cast<size_t>(model_.count()));
    for (int row = 0; row < model_.count(); ++row)
        fresh.emplace_back(model_.cell(row, kPathColumn));
    {
        PlayerLockGuard lock(PlayerLock());
        fresh.swap(player_.pathList());
        int count = static_cast<int>(player_.pathList().size());
        int current = player_.currentIndex();
        if (current >= count) {
            player_.setCurrentIndex(count > 0 ? count - 1 : 0);
            // Renumber looks for the current row's number from before the clamp.
            clampedCurrent_ = {current, player_.currentIndex()};
        }
    }
    // `fresh` now holds the previous list; it is freed here, outside the lock.
}

void Playlist::SyncPathsAfterInsert(int at, playback::PathList&& added) {
    bool inStep;
    {
        PlayerLockGuard lock(PlayerLock());
        playback::PathList& list = player_.pathList();
        inStep = list.size() + added.size() == static_cast<size_t>(model_.count());
        if (inStep) InsertPaths(list, at, std::move(added));
    }
    // Only this thread changes the PathList, so reading it here needs no lock.
    const playback::PathList& list = player_.pathList();
    for (int row = 0; inStep && row < model_.count(); ++row)
        inStep = list[static_cast<size_t>(row)] == model_.cell(row, kPathColumn);
    // A PathList that was not in step (a path as added, not as its cell reads) is rebuilt.
    if (!inStep) SyncPaths();
}

void Playlist::Renumber() {
    int current;
    {
        PlayerLockGuard lock(PlayerLock());
        current = player_.currentIndex();
        if (clampedCurrent_ && clampedCurrent_->second == current) current = clampedCurrent_->first;
    }
    clampedCurrent_.reset();
    // The "#" cells still carry the numbers the rows had before the change: the row that
    // carries the current row's old number is where the current item went.
    const std::string label = FormatRowNumber(current);
    for (int row = 0; row < model_.count(); ++row) {
        if (model_.cell(row, kNumberColumn) == label) {
            PlayerLockGuard lock(PlayerLock());
            player_.SetCurrentTrack(row);
            break;
        }
    }
    model_.setKeysAndNumbers(kNumberColumn);
}

void Playlist::MoveSelected(int target) {
    const std::vector<int> moving = SelectedRows();
    if (moving.empty()) return;
    const int count = model_.count();
    target = std::clamp(target, 0, count);
    // Moving down, the block lands below the target row; moving up (or onto the first
    // selected row), above it. Either way the moved rows keep their order.
    const int gap = moving.front() < target ? std::min(target + 1, count) : target;
    std::vector<char> selected(static_cast<size_t>(count), 0);
    for (int row : moving) selected[static_cast<size_t>(row)] = 1;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(count));
    int blockStart = 0;
    for (int row = 0; row <= count; ++row) {
        if (row == gap) {
            blockStart = static_cast<int>(order.size());
            order.insert(order.end(), moving.begin(), moving.end());
        }
        if (row < count && !selected[static_cast<size_t>(row)]) order.push_back(row);
    }
    selection_.clear();
    model_.permute(order);
    SyncPaths();
    Renumber();
    const int blockEnd = blockStart + static_cast<int>(moving.size()) - 1;
    SelectRows(blockStart, blockEnd, blockStart);
}

void Playlist::Reorder(const std::vector<int>& order) {
    model_.permute(order);
    SyncPaths();
    Renumber();
}

void Playlist::KeepRows(const std::vector<char>& keep) {
    model_.keepRows(keep);
    SyncPaths();
    Renumber();
}

std::vector<int> Playlist::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection_.selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int Playlist::FocusedSelectedRow() const {
    QModelIndex focus = selection_.currentIndex();
    if (!focus.isValid() || !selection_.isRowSelected(focus.row(), QModelIndex())) return -1;
    return focus.row();
}

int Playlist::FocusedRow() const {
    QModelIndex focus = selection_.currentIndex();
    return focus.isValid() ? focus.row() : -1;
}

void Playlist::SelectOnly(const std::vector<int>& sortedRows, int focus) {
    // Clearing first lets the selection model take the new ranges without comparing them
    // with the old ones range by range.
    selection_.clear();
    QItemSelection ranges;
    for (size_t begin = 0; begin < sortedRows.size();) {
        size_t end = begin + 1;
        while (end < sortedRows.size() && sortedRows[end] == sortedRows[end - 1] + 1) ++end;
        ranges.append(QItemSelectionRange(model_.index(sortedRows[begin], 0),
                                          model_.index(sortedRows[end - 1], kColumnCount - 1)));
        begin = end;
    }
    if (!ranges.isEmpty()) selection_.select(ranges, QItemSelectionModel::Select);
    if (focus >= 0 && focus < model_.count())
        selection_.setCurrentIndex(model_.index(focus, 0), QItemSelectionModel::NoUpdate);
}

void Playlist::SelectRows(int first, int last, int focus) {
    if (first <= last) {
        QItemSelection range(model_.index(first, 0), model_.index(last, kColumnCount - 1));
        selection_.select(range, QItemSelectionModel::Select);
    }
    if (focus >= 0)
        selection_.setCurrentIndex(model_.index(focus, 0), QItemSelectionModel::NoUpdate);
}

void Playlist::SelectNone() {
    selection_.clearSelection();
    selection_.setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void Playlist::FocusRow(int row) {
    if (row >= 0 && row < model_.count())
        selection_.setCurrentIndex(model_.index(row, 0), QItemSelectionModel::NoUpdate);
}

void Playlist::SelectAll() {
    if (model_.count() == 0) return;
    // Cleared first: adding one range to a selection of many separate ranges costs the
    // selection model a comparison of every range with every other.
    selection_.clearSelection();
    SelectRows(0, model_.count() - 1, -1);
}

}  // namespace playlist
