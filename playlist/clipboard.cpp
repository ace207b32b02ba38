#include "playlist/clipboard.h"

#include <functional>
#include <future>
#include <new>
#include <optional>
#include <system_error>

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

// Rows read from (a part of) the clipboard text, with their paths as their cells hold them.
struct PastedRows {
    RowStore rows;
    playback::PathList paths;
    bool complete = true;  // false: reading stopped at an old header
};

// Texts from this size on are read by two threads, into arenas.
constexpr size_t kLargeText = size_t{1} << 20;

PastedRows ReadRows(std::string_view text, int32_t key) {
    PastedRows read;
    // The rows take less room than their text. A small paste gives each row a block of its
    // own, as every other way of adding rows does.
    std::optional<RowArena> arena;
    if (text.size() >= kLargeText / 2) arena.emplace(text.size());
    read.complete = ForEachClipboardRow(text, [&](const CellViews& cells) {
        if (arena)
            read.rows.append(cells, key, *arena);
        else
            read.rows.append(cells, key);
        read.paths.emplace_back(CutUtf8(cells[kPathColumn], MaxCellBytes(kPathColumn)));
    });
    return read;
}

// Where a second reader can start: the first item line past the middle, or the end of a
// text too short to share. An item starts a new row whatever came before it, so the two
// halves read as the whole does.
size_t SecondHalf(std::string_view text) {
    if (text.size() < kLargeText) return text.size();
    static const std::string itemLine = std::string(1, '\0') + kItemTag + ' ';
    const size_t line = text.find(itemLine, text.size() / 2);
    return line == std::string_view::npos ? text.size() : line + 1;
}

// The rows of the clipboard text in order. A large text is read by two threads, a half
// each: most of the time goes into filling fresh memory with rows and paths, which both
// cores do at once.
PastedRows ReadPastedRows(std::string_view text, int32_t key) {
    const size_t half = SecondHalf(text);
    std::future<PastedRows> second;
    if (half < text.size()) {
        try {
            second = std::async(std::launch::async, ReadRows, text.substr(half), key);
        } catch (const std::system_error&) {
            second = {};  // no thread to be had: one reader does it all
        }
    }
    PastedRows first = ReadRows(text.substr(0, second.valid() ? half : text.size()), key);
    if (!second.valid()) return first;
    PastedRows rest = second.get();
    if (first.complete) {
        first.rows.insertBlock(first.rows.size(), std::move(rest.rows));
        first.paths.insert(first.paths.end(), std::make_move_iterator(rest.paths.begin()),
                           std::make_move_iterator(rest.paths.end()));
    }
    return first;
}

// The text of the selected rows, top first, each numbered with its row index; no text when
// no row is selected, or when the memory for it cannot be had (`failed`). It is written
// over the previous text, taken out of the Player meanwhile: copying often reuses its memory
// instead of filling fresh memory each time. A copy that fails puts the previous text back
// whole.
struct ClipboardText {
    std::unique_ptr<playback::TrackClipboard> text;
    bool failed = false;
};

ClipboardText BuildClipboardText(Playlist& list) {
    std::unique_ptr<playback::TrackClipboard> text;
    bool hadText = false;
    try {
        const std::vector<int> selected = list.SelectedRows();
        if (selected.empty()) return {};
        {
            PlayerLockGuard lock(PlayerLock());
            text = list.player().TakeTrackClipboard();
        }
        hadText = text != nullptr;
        if (!text) text = std::make_unique<playback::TrackClipboard>();
        WritePlaylistMemory(list.model().rows(), selected, *text);
        return {std::move(text), false};
    } catch (const std::bad_alloc&) {
        if (hadText) {
            PlayerLockGuard lock(PlayerLock());
            list.player().SetTrackClipboard(std::move(text));
        }
        return {nullptr, true};
    }
}

}  // namespace

std::string CopyTracks(Playlist& list) {
    return Install(BuildClipboardText(list).text, "Copied", list.player());
}

std::string CutTracks(Playlist& list) {
    ClipboardText built = BuildClipboardText(list);
    // Rows that could not be copied stay where they are: removing them would lose them.
    if (built.failed) return {};
    std::string status = Install(std::move(built.text), "Cut", list.player());
    if (list.SelectedRows().empty()) return status;  // nothing to remove, nothing to undo
    ChangeScope change(list, "Cut");
    DeleteSelected(list);
    return status;
}

bool ForEachClipboardRow(std::string_view text, const std::function<void(const CellViews&)>& row) {
    MemoryLines lines(text);
    std::vector<std::string_view> tokens;
    std::string_view line;
    // The rows of the current "<PLAYLIST_ITEM" block: each "TYPE" line inserts a row at the
    // block's place, above those inserted before, and the key lines after it fill that row.
    std::vector<CellViews> block;
    bool inItem = false;
    bool complete = true;
    int lastColumn = -1;  // written in table order: the next key is most likely the next column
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
                if (!VersionAccepted(t1)) {
                    complete = false;
                    break;
                }
            } else if (EqualsIgnoringAsciiCase(t0, kItemTag)) {
                endItem();
                inItem = true;
            }
            continue;
        }
        if (!inItem) continue;
        const int column = ColumnByKey(t0.data(), t0.size(), lastColumn + 1);
        lastColumn = column;
        if (column == 0) {
            block.emplace_back();
            block.back()[0] = t1;
        } else if (column > 0 && !block.empty()) {
            block.back()[static_cast<size_t>(column)] = t1;
        }
    }
    endItem();
    return complete;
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

    PastedRows rows = ReadPastedRows(*text, at);
    const int count = rows.rows.size();
    const std::string currentPath = CurrentRowPath(list);
    if (count > 0) list.RecordChange("Paste");
    list.SelectNone();
    list.model().insertRows(at, std::move(rows.rows));
    if (count > 0) list.SelectRows(at, at + count - 1, at + count - 1);
    list.SyncPathsAfterInsert(at, std::move(rows.paths));
    KeepCurrentOnItsFile(list, at, count, currentPath);
    list.Renumber();
    return Status("Pasted", text->size());
}

}  // namespace playlist
