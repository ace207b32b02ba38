// Earlier states of the playlist, for undo and redo. A step is the state before a change:
// the rows, which share their blocks with the list and with the other steps (row_store.h),
// so that a step costs about a pointer per row plus the rows only it still holds; the
// selection, the focused row, the current row and the play queue. The state a step is undone
// from becomes a redo step; a new change forgets the redo steps.
//
// UI thread only. The history is not saved: the autosave writes only the list as it is.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "playback/player.h"
#include "playlist/row_store.h"

namespace playlist {

struct ListState {
    RowStore rows;
    size_t rowBytes = 0;                        // of every row block, shared or not
    std::vector<std::pair<int, int>> selected;  // runs of rows, first and last
    int focus = -1;
    int current = 0;
    std::string currentPath;
    playback::PlayQueue queue;
};

class UndoHistory {
  public:
    // Steps kept whatever they hold, and the most steps kept.
    static constexpr size_t kKeptSteps = 20;
    static constexpr size_t kMostSteps = 100;
    // Past kKeptSteps, older steps go while the history holds more than this (estimated).
    static constexpr size_t kByteBudget = size_t{64} << 20;

    // Records the state before a change named `name` ("Delete", "Sort"). Forgets the redo
    // steps.
    void Record(std::string name, ListState before);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The names of the next step each way; "" when there is none.
    const std::string& undoName() const;
    const std::string& redoName() const;
    // The state to go back to, the list's state `now` kept for a redo. False when there is
    // no step; `now` is then left alone.
    bool Undo(ListState& now);
    bool Redo(ListState& now);
    void Clear();

    size_t undoCount() const { return undo_.size(); }
    // Bytes the steps hold together: their row pointers, the row blocks they share counted
    // once, the selections and queues; the blocks `besides` holds (the list's own rows) are
    // left out. Costs a pass over every step's rows.
    size_t heldBytes(const RowStore* besides = nullptr) const;

  private:
    struct Step {
        std::string name;
        ListState state;
        // Estimate of what the step holds that the states after it do not: its pointers
        // and the blocks of rows the change after it removed.
        size_t ownBytes = 0;
    };
    void Trim();
    static size_t StepBytes(const Step& step);

    std::deque<Step> undo_;
    std::deque<Step> redo_;
    size_t undoBytes_ = 0;  // ownBytes of the undo steps together
};

}  // namespace playlist
