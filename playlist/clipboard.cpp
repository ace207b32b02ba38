#include "playlist/clipboard.h"

#include <functional>

#include "kit/tokenizer.h"
#include "playback/player_lock.h"
#include "playlist/cell_text.h"
#include "playlist/editing.h"
#include "playlist/playlist.h"
#include "playlist/playlist_reader.h"
#include "playlist/playlist_writer.h"

namespace playlist {

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

const int kPathColumn = ColumnByCommand(kFilePathColumnId);
const int kNumberColumn = ColumnByCommand(kNumberColumnId);

std::string Status(const char* verb, size_t bytes) {
    return std::string("| ") + verb + " " + std::to_string(bytes) + " bytes";
}

// Installs `text` as the clipboard, freeing the previous text, and returns the status to
// show; nothing without text.
std::string Install(std::unique_ptr<playback::TrackClipboard> text, const char* verb,
                    playback::Player& player) {
    if (!text) return {};
    const size_t bytes = text->size();
    {
        PlayerLockGuard lock(PlayerLock());
        player.SetTrackClipboard(std::move(text));
    }
    return Status(verb, bytes);
}

// The file of the current row, read before the rows change; empty when there is none.
std::string CurrentRowPath(Playlist& list) {
    PlayerLockGuard lock(PlayerLock());
    const playback::Player& player = list.player();
    const int current = player.currentIndex();
    if (current < 0 || static_cast<size_t>(current) >= player.pathList().size()) return {};
    return player.pathList()[static_cast<size_t>(current)];
}

// Pasted rows carry the numbers they had when copied, and renumbering follows the current
// track by its number. A pasted row with the current row's number but another file would
// take the current track away from the file being played: such rows lose the number.
void KeepCurrentOnItsFile(Playlist& list, int first, int count, const std::string& currentPath) {
    int current;
    {
        PlayerLockGuard lock(PlayerLock());
        current = list.player().currentIndex();
    }
    const std::string label = FormatRowNumber(current);
    PlaylistModel& model = list.model();
    for (int row = first; row < first + count; ++row)
        if (model.cell(row, kNumberColumn) == label && model.cell(row, kPathColumn) != currentPath)
            model.setCell(row, kNumberColumn, "");
}

}  // namespace

std::unique_ptr<playback::TrackClipboard> BuildClipboardText(const Playlist& list) {
    const std::vector<int> selected = list.SelectedRows();
    if (selected.empty()) return nullptr;
    return std::make_unique<playback::TrackClipboard>(
        WritePlaylistMemory(list.model().rows(), selected));
}

std::string CopyTracks(Playlist& list) {
    return Install(BuildClipboardText(list), "Copied", list.player());
}

std::string CutTracks(Playlist& list) {
    std::string status = Install(BuildClipboardText(list), "Cut", list.player());
    DeleteSelected(list);
    return status;
}

void ForEachClipboardRow(std::string_view text, const std::function<void(const CellViews&)>& row) {
    MemoryLines lines(text);
    std::vector<std::string_view> tokens;
    std::string_view line;
    // The rows of the current "<PLAYLIST_ITEM" block: each "TYPE" line inserts a row at the
    // block's place, above those inserted before, and the key lines after it fill that row.
    std::vector<CellViews> block;
    bool inItem = false;
    auto endItem = [&] {
        for (auto r = block.rbegin(); r != block.rend(); ++r) row(*r);
        block.clear();
    };
    while (lines.Next(line)) {
        if (!kit::TokenizeLine(line, tokens) || tokens.empty()) continue;
        const std::string_view t0 = tokens[0];
        const std::string_view t1 = tokens.size() > 1 ? tokens[1] : std::string_view();
        if (!t0.empty() && t0.front() == '<') {
            if (EqualsIgnoringAsciiCase(t0, kPlaylistTag)) {
                if (!VersionAccepted(t1)) break;
            } else if (EqualsIgnoringAsciiCase(t0, kItemTag)) {
                endItem();
                inItem = true;
            }
            continue;
        }
        if (!inItem) continue;
        const int column = ColumnByKey(t0.data(), t0.size());
        if (column == 0) {
            block.emplace_back();
            block.back()[0] = t1;
        } else if (column > 0 && !block.empty()) {
            block.back()[static_cast<size_t>(column)] = t1;
        }
    }
    endItem();
}

std::vector<CellViews> ReadClipboardRows(std::string_view text) {
    std::vector<CellViews> rows;
    ForEachClipboardRow(text, [&](const CellViews& row) { rows.push_back(row); });
    return rows;
}

std::string PasteTracks(Playlist& list) {
    const playback::TrackClipboard* text;
    {
        PlayerLockGuard lock(PlayerLock());
        text = list.player().trackClipboard();
    }
    // Only cut and copy, on this thread, replace the text, so it stays valid here.
    if (!text) return {};
    const int at = list.FocusedSelectedRow();
    if (at < 0) return {};

    RowStore rows;
    ForEachClipboardRow(*text, [&](const CellViews& cells) { rows.append(cells, at); });
    const int count = rows.size();
    const std::string currentPath = CurrentRowPath(list);
    list.SelectNone();
    list.model().insertRows(at, std::move(rows));
    if (count > 0) list.SelectRows(at, at + count - 1, at + count - 1);
    list.SyncPathsAfterInsert(at, count);
    KeepCurrentOnItsFile(list, at, count, currentPath);
    list.Renumber();
    return Status("Pasted", text->size());
}

}  // namespace playlist
