// The playlist: its rows (the model), the selection and focus, and the operations that keep
// the Player's PathList and current row in step with the rows.
//
// Threads: the object lives on the UI thread. AddFile, Clear and ReadFile may also be called
// from a worker thread (the file tasks); each row change then runs on the UI thread while
// the worker waits, and the Player's state is changed there too, under the PlayerLock,
// together with the rows. A worker must not hold the PlayerLock while calling them. After
// Shutdown() these calls fail fast, so the UI thread can join a worker without deadlock;
// the worker must still be joined before the Playlist is destroyed. Every other operation
// is UI thread only.
#pragma once

#include <QItemSelectionModel>
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playback/player.h"
#include "playlist/playlist_model.h"
#include "playlist/sorting.h"
#include "playlist/ui_call.h"
#include "playlist/undo_history.h"

namespace playback {
class Player;
}
namespace quorvel {
class TagReader;
}

namespace playlist {

class LineSource;
struct ReadCounts;
struct ReadRow;

// Makes a tag reader for a file; null when no plugin can read it.
using TaggerFactory = std::function<quorvel::TagReader*(const char* path)>;

struct PlaylistOptions {
    // Null means the plugin host's CreateTagger.
    TaggerFactory createTagger;
};

class Playlist : public QObject {
    Q_OBJECT
  public:
    explicit Playlist(playback::Player& player, PlaylistOptions options = {},
                      QObject* parent = nullptr);
    ~Playlist() override;

    PlaylistModel& model() { return model_; }
    const PlaylistModel& model() const { return model_; }
    QItemSelectionModel& selection() { return selection_; }
    playback::Player& player() { return player_; }
    const TaggerFactory& taggerFactory() const { return createTagger_; }

    // --- Any thread ---

    // Appends one row for the file (one per track for a cue sheet or an image with one),
    // or nothing when no tagger accepts it.
    void AddFile(const std::string& path);
    // Appends rows read ahead (row_reader.h), in order, in one change of the list: rows
    // without cells are skipped. False when the UI is shutting down and nothing was added.
    bool AddRows(std::vector<ReadRow>& rows);
    // Removes every row and empties the PathList (current row 0). Playback, the queue and
    // the track clipboard are left alone.
    void Clear();
    // Appends the items of a playlist file. True when a valid header was read; false when
    // the file cannot be opened or is not a playlist (nothing is added then). `counts`,
    // when given, receives how much of the file was read (playlist_reader.h).
    bool ReadFile(const std::string& path, ReadCounts* counts = nullptr);
    // Reads the in-memory form (see playlist_writer.h) the same way.
    bool ReadMemory(std::string_view text);
    // Appends rows read from a playlist text elsewhere (read_ahead.h), as ReadFile would
    // have. False when the list no longer takes rows.
    bool AppendReadRows(RowStore& rows);

    // --- UI thread ---

    // Writes every row in the format the extension names (foreign_playlists.h), a .qpl
    // for any other; false on any failure, the previous file then stays as it was.
    bool WriteFile(const std::string& path) const;
    // From now on the any-thread calls above fail fast.
    void Shutdown();

    // Plays the focused row when it is selected.
    void PlaySelected();
    // The two steps that end every change of rows, in this order: rebuild the PathList from
    // the "File path" cells, then move the current row to where its row went and renumber.
    void SyncPaths();
    void Renumber();
    // What SyncPaths gives after rows were inserted at row `at`, taking `added` (the paths
    // of the new rows as their cells hold them) while the PathList was in step with the rows
    // before.
    void SyncPathsAfterInsert(int at, playback::PathList&& added);
    // Moves the selected rows, in their order, to target row `target` (counted before the
    // move), then selects them with the focus on the first.
    void MoveSelected(int target);
    // Puts the rows in `order` (new row i is old row order[i]), then SyncPaths and Renumber.
    // Selected rows stay selected.
    void Reorder(const std::vector<int>& order);
    // Removes every row whose flag in `keep` is 0, then SyncPaths and Renumber. The rows
    // that stay keep their order and their selection.
    void KeepRows(const std::vector<char>& keep);
    // Keeps the list's state before a change named `name` ("Delete", "Add files") for an
    // undo. Called once before every change of rows, however many steps the change takes;
    // within a ChangeScope it records nothing (the scope's change includes it).
    void RecordChange(const char* name);
    // Puts back the state before the last change (after the last undo): rows, selection,
    // focus, current row and queue. What plays goes on playing; the current row is the row
    // of the playing track when the state has one. False when there is nothing to undo.
    bool Undo();
    bool Redo();
    const UndoHistory& history() const { return history_; }
    // Off, changes are not recorded (figures of the changes alone).
    void SetRecording(bool on) { recording_ = on; }
    // Sort column and directions, for the sorting operations (sorting.h).
    SortState& sortState() { return sortState_; }

    // Selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // The focused row when it is also selected, else -1.
    int FocusedSelectedRow() const;
    // The focused row, selected or not, else -1.
    int FocusedRow() const;
    // Selects rows first..last (added to the selection) and focuses `focus` (-1: keep).
    void SelectRows(int first, int last, int focus);
    // Replaces the selection by the rows `sortedRows` (ascending) and focuses `focus` (-1:
    // no focused row). Costs one pass however the rows are scattered.
    void SelectOnly(const std::vector<int>& sortedRows, int focus);
    void SelectNone();
    void SelectAll();
    // Moves the focus to `row` (a valid row) and leaves the selection as it is.
    void FocusRow(int row);

    // Asks the window to scroll `row` into view (nothing for -1), or to give the list the
    // keyboard focus.
    void ShowRow(int row) {
        if (row >= 0 && row < model_.count()) emit rowToShow(row);
    }
    void FocusList() { emit listFocusWanted(); }

  signals:
    void rowToShow(int row);
    // Files were not added, or not whole (a cue sheet whose image is missing, a damaged
    // sheet): what the user is told, one paragraph a file.
    void rowsRefused(const QString& text);
    void listFocusWanted();
    // `count` files an add skipped: no plugin reads them, or they cannot be read. Sent by
    // whoever appends read rows (the file adder, the file tasks), from its own thread.
    void filesRefused(int count);
    // The history changed: the undo and redo items name other steps.
    void historyChanged();

  private:
    ListState CaptureState();
    void RestoreState(ListState& state);
    // Appends finished rows and their paths together. UI thread.
    void AppendRows(std::vector<CellTexts>& rows, const std::vector<std::string>* paths);
    // The same for rows read from a playlist text, each its own path.
    void AppendStore(RowStore& rows);
    bool ReadLines(LineSource& lines, ReadCounts* counts = nullptr);

    playback::Player& player_;
    TaggerFactory createTagger_;
    PlaylistModel model_;
    QItemSelectionModel selection_;
    UiCall ui_;
    // Set by SyncPaths when it moved the current row back inside the list: (the row before,
    // the row after). The current item's old number is that of the row before.
    std::optional<std::pair<int, int>> clampedCurrent_;
    SortState sortState_;
    UndoHistory history_;
    bool recording_ = true;
    int openChanges_ = 0;  // ChangeScopes alive
    friend class ChangeScope;
};

// One undo step for a change made of others (a cut deletes): records the state before it,
// and the changes made while it lives record nothing of their own.
class ChangeScope {
  public:
    ChangeScope(Playlist& list, const char* name) : list_(list) {
        list_.RecordChange(name);
        ++list_.openChanges_;
    }
    ~ChangeScope() { --list_.openChanges_; }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

  private:
    Playlist& list_;
};

}  // namespace playlist
