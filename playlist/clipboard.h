// Cut, copy and paste of tracks within the playlist. The copied rows are kept as text in
// the in-memory form of the playlist format (playlist_writer.h), in the Player's track
// clipboard; nothing goes to or comes from the desktop's clipboard. Pasting does not use
// up the copied text: it can be pasted as often as wanted.
//
// UI thread only. The PlayerLock is taken inside, for the clipboard pointer and the Player's
// state; callers must not hold it. Each operation returns the text the main window shows
// briefly in its title ("| Copied 1234 bytes"), or an empty text when it shows nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "playback/player.h"
#include "playlist/row_store.h"

namespace playlist {

class Playlist;

// Copies the selected rows into the clipboard. Nothing selected: the clipboard stays as it
// was and nothing is shown.
std::string CopyTracks(Playlist& list);
// Copies the selected rows as above, then removes them (removing the current track's row
// does not stop playback).
std::string CutTracks(Playlist& list);
// Inserts the copied rows above the focused row when it is selected, then selects them with
// the focus on the last. They keep every cell; the "#" cells are renumbered and the
// PathList follows. Nothing happens without copied rows or without a focused selected row
// (so never in an empty playlist).
std::string PasteTracks(Playlist& list);

// The rows of a clipboard text, in order, with the "#" cell holding the number each row
// had when it was copied. Reading stops at a header whose version is missing or too old;
// key lines outside a "<PLAYLIST_ITEM" block are ignored. The cells are views into `text`.
// Calls `row` for each row in order; the views are valid during the call. False when reading
// stopped at an old header.
bool ForEachClipboardRow(std::string_view text, const std::function<void(const CellViews&)>& row);
std::vector<CellViews> ReadClipboardRows(std::string_view text);

}  // namespace playlist
