/*
 * Carries out the playlist's selection, removal, play-queue and move commands on top of Playlist's
 * selection and row operations. Each removal builds one keep flag per row and goes through
 * KeepRowsAs, which records a single named undo step before the rows change. Moves likewise call
 * RecordChange before MoveSelected or Reorder. The PlayerLock is held only briefly, to read the
 * current index or to push onto the play queue.
 */
#include "playlist/editing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kit/file_check.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/playlist.h"

namespace playlist {

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

// kTable is constexpr and thus constant-initialized, so this lookup at dynamic initialization
// already sees the filled table.
const int kPathColumn = ColumnByCommand(kFilePathColumnId);

int CurrentIndex(Playlist& list) {
    // The index may change once the lock is released, so callers check it against the row count
    // before using it.
    PlayerLockGuard lock(PlayerLock());
    return list.player().currentIndex();
}

// One flag per row: 1 for the selected rows.
std::vector<char> SelectedFlags(const Playlist& list) {
    std::vector<char> flags(static_cast<size_t>(list.model().count()), 0);
    for (int row : list.SelectedRows()) flags[static_cast<size_t>(row)] = 1;
    return flags;
}

}  // namespace

// ---- selection -------------------------------------------------------------------------

void SelectAll(Playlist& list) {
    list.SelectAll();
    list.FocusList();
}

void SelectNone(Playlist& list) {
    list.SelectNone();
}

void InvertSelection(Playlist& list) {
    // The focused row keeps the focus even when inverting unselects it.
    const std::vector<char> selected = SelectedFlags(list);
    std::vector<int> inverted;
    inverted.reserve(selected.size());
    for (size_t row = 0; row < selected.size(); ++row)
        if (!selected[row]) inverted.push_back(static_cast<int>(row));
    list.SelectOnly(inverted, list.FocusedRow());
    list.FocusList();
}

void SelectCurrent(Playlist& list) {
    list.FocusList();
    const int current = CurrentIndex(list);
    // An out-of-range current index clears the selection but leaves the focus where it was.
    if (current < 0 || current >= list.model().count()) {
        list.SelectOnly({}, list.FocusedRow());
        return;
    }
    list.SelectOnly({current}, current);
    list.ShowRow(current);
}

// ---- removal ---------------------------------------------------------------------------

// Keeps the rows flagged in `keep` as one undo step named `name`; nothing, and no step,
// when every row stays.
void KeepRowsAs(Playlist& list, const std::vector<char>& keep, const char* name) {
    // No zero flag means no row goes, and returning here avoids an empty undo step.
    if (std::find(keep.begin(), keep.end(), 0) == keep.end()) return;
    list.RecordChange(name);
    list.KeepRows(keep);
}

void ClearPlaylist(Playlist& list) {
    if (list.model().count() == 0) return;
    list.RecordChange("Clear");
    list.Clear();
}

void DeleteSelected(Playlist& list) {
    std::vector<char> keep = SelectedFlags(list);
    // Selected rows become 0, so rows {1,3} of 5 give keep flags 1,0,1,0,1.
    for (char& flag : keep) flag = !flag;
    KeepRowsAs(list, keep, "Delete");
}

void Crop(Playlist& list) {
    KeepRowsAs(list, SelectedFlags(list), "Crop");
}

void RemoveMissingFiles(Playlist& list) {
    const PlaylistModel& model = list.model();
    std::vector<std::string> paths(static_cast<size_t>(model.count()));
    for (int row = 0; row < model.count(); ++row)
        paths[static_cast<size_t>(row)] = model.cell(row, kPathColumn);
    // The result of CanOpenForReading serves directly as the keep flags, one for each path in row
    // order.
    KeepRowsAs(list, kit::CanOpenForReading(paths), "Remove missing files");
}

void RemoveDuplicateEntries(Playlist& list) {
    // Keeping the first row of each path and dropping every later one is what comparing
    // each row with all the rows below it gives; a hash set finds the repeats in one pass.
    const PlaylistModel& model = list.model();
    std::vector<char> keep(static_cast<size_t>(model.count()), 0);
    // The views point into the model's cells, which do not change during the loop. For paths A, B,
    // A the keep flags are 1, 1, 0.
    std::unordered_set<std::string_view> seen;
    seen.reserve(static_cast<size_t>(model.count()));
    for (int row = 0; row < model.count(); ++row)
        keep[static_cast<size_t>(row)] = seen.insert(model.cell(row, kPathColumn)).second;
    KeepRowsAs(list, keep, "Remove duplicates");
}

// ---- queue -----------------------------------------------------------------------------

void AddToQueue(Playlist& list) {
    // The path is copied before the lock is taken. Once the queue reaches capacity, the remaining
    // selected rows are not queued.
    for (int row : list.SelectedRows()) {
        std::string path(list.model().cell(row, kPathColumn));
        PlayerLockGuard lock(PlayerLock());
        playback::PlayQueue& queue = list.player().playQueue();
        if (queue.size() >= static_cast<size_t>(playback::kPlayQueueCapacity)) return;
        queue.push_back(std::move(path));
    }
}

void RemoveFromQueue(Playlist& list) {
    list.player().RemoveLastQueued();
}

void ClearQueue(Playlist& list) {
    list.player().ClearPlayQueue();
}

// ---- moving ----------------------------------------------------------------------------

void MoveUp(Playlist& list) {
    const std::vector<int> selected = list.SelectedRows();
    // A block already starting at row 0 cannot move up, so no undo step is recorded. For selected
    // {3,4}, the target is row 2.
    if (selected.empty() || selected.front() == 0) return;
    list.RecordChange("Move up");
    list.MoveSelected(selected.front() - 1);
    list.ShowRow(selected.front() - 1);
}

void MoveDown(Playlist& list) {
    const std::vector<int> selected = list.SelectedRows();
    if (selected.empty()) return;
    list.RecordChange("Move down");
    list.MoveSelected(selected.back() + 1);
    // The clamp keeps the shown row valid. With 10 rows and row 9 selected, the target is 10 but
    // row 9 is shown.
    list.ShowRow(std::min(selected.back() + 1, list.model().count() - 1));
}

void MoveAfterCurrent(Playlist& list) {
    const std::vector<char> selected = SelectedFlags(list);
    const int count = static_cast<int>(selected.size());
    const int current = CurrentIndex(list);
    // A selected current row would have to move behind itself, so nothing happens.
    if (current < 0 || current >= count || selected[static_cast<size_t>(current)]) return;
    std::vector<int> block;
    for (int row = 0; row < count; ++row)
        if (selected[static_cast<size_t>(row)]) block.push_back(row);
    if (block.empty()) return;

    // The rows that stay, in order, with the block inserted behind the current row.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(count));
    int blockStart = 0;
    // For 6 rows with {1,4} selected and current 2, the order becomes 0,2,1,4,3,5 and blockStart
    // is 2.
    for (int row = 0; row < count; ++row) {
        if (selected[static_cast<size_t>(row)]) continue;
        order.push_back(row);
        if (row == current) {
            blockStart = static_cast<int>(order.size());
            order.insert(order.end(), block.begin(), block.end());
        }
    }
    // Where the focused row goes: it keeps the focus wherever it lands.
    const int focused = list.FocusedRow();
    int focusAfter = -1;
    // In that example, a focus on row 4 becomes focusAfter 3.
    for (int i = 0; focused >= 0 && i < count; ++i)
        if (order[static_cast<size_t>(i)] == focused) focusAfter = i;

    list.RecordChange("Move after current");
    list.SelectNone();
    list.Reorder(order);
    // The moved rows occupy consecutive positions from blockStart. The focus falls back to the
    // first of them when no row had it.
    std::vector<int> moved(block.size());
    for (size_t i = 0; i < block.size(); ++i) moved[i] = blockStart + static_cast<int>(i);
    list.SelectOnly(moved, focusAfter >= 0 ? focusAfter : blockStart);
    list.ShowRow(focusAfter >= 0 ? focusAfter : blockStart);
}

}  // namespace playlist
