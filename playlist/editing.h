// The playlist's editing operations other than sorting: selecting, removing, moving and
// queueing rows. Operations that change rows end like every change of rows: the PathList
// rebuilt, the current item followed to its new row, the rows renumbered, the window
// repainted once. The queue holds paths, so reordering or removing rows never touches it.
//
// UI thread only. The PlayerLock is taken inside, for single reads and writes of the
// Player's state; callers must not hold it.
#pragma once

namespace playlist {

class Playlist;

// --- Selection (no row changes) ---

// Selects every row and gives the list the keyboard focus.
void SelectAll(Playlist& list);
// Clears the selection and the focused row.
void SelectNone(Playlist& list);
// Toggles the selection of every row and gives the list the keyboard focus.
void InvertSelection(Playlist& list);
// Selects and focuses only the current track's row and scrolls it into view.
void SelectCurrent(Playlist& list);

// --- Removal ---

// Removes every row (Playlist::Clear) as one undo step; nothing when the list is empty.
void ClearPlaylist(Playlist& list);
// Removes the selected rows. Removing the current track's row does not stop playback.
void DeleteSelected(Playlist& list);
// Keeps only the selected rows.
void Crop(Playlist& list);
// Removes the rows whose file cannot be opened for reading (missing, not a regular file,
// or not readable).
void RemoveMissingFiles(Playlist& list);
// Removes every row whose "File path" equals, byte for byte, that of a row above it: the
// first row of each path stays and the order is kept.
void RemoveDuplicateEntries(Playlist& list);

// --- Queue ---

// Appends the paths of the selected rows, top first, to the play queue while it holds
// fewer than 505 entries.
void AddToQueue(Playlist& list);
// Drops the most recently queued path, whatever is selected.
void RemoveFromQueue(Playlist& list);
void ClearQueue(Playlist& list);

// --- Moving ---

// Gathers the selection into one block starting one row above its first row. Nothing
// when no row is selected or the first row is.
void MoveUp(Playlist& list);
// Gathers the selection into one block ending one row below its last row (at the end of
// the playlist when the last row is selected).
void MoveDown(Playlist& list);
// Moves the selected rows, in their order, directly behind the current track's row, which
// stays where it is. Nothing when no row is selected or the current row is. The moved
// rows end selected; the focus follows the row that had it.
void MoveAfterCurrent(Playlist& list);

}  // namespace playlist
