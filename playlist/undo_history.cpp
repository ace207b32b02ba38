/*
 * Keeps named snapshots of the list for undo and redo, with `undoBytes_` estimating what the undo
 * steps alone hold. A new step is charged only its pointers and selection. When the next change is
 * recorded, the step is also charged the row bytes the new list no longer has. Trim drops the
 * oldest undo steps past the limits, while heldBytes measures exactly and counts each shared row
 * block once.
 */
#include "playlist/undo_history.h"

#include <unordered_set>

namespace playlist {

namespace {

const std::string kNone;

size_t PointerBytes(const ListState& state) {
    return static_cast<size_t>(state.rows.size()) * sizeof(void*) +
           state.selected.size() * sizeof(state.selected[0]);
}

}  // namespace

void UndoHistory::Record(std::string name, ListState before) {
    redo_.clear();
    // The newest step's rows are those of the list it came before, now `before`: what it
    // holds alone is about the rows the change removed.
    if (!undo_.empty()) {
        Step& last = undo_.back();
        // Zero when the change added rows: 10 MB of rows before and 8 MB now charges 2 MB, while 8
        // MB before and 10 MB now charges nothing.
        const size_t gone =
            last.state.rowBytes > before.rowBytes ? last.state.rowBytes - before.rowBytes : 0;
        undoBytes_ += gone;
        last.ownBytes += gone;
    }
    Step step{std::move(name), std::move(before), 0};
    step.ownBytes = PointerBytes(step.state);
    undoBytes_ += step.ownBytes;
    undo_.push_back(std::move(step));
    Trim();
}

void UndoHistory::Trim() {
    // Beyond kMostSteps steps, always; beyond kKeptSteps, only while the byte budget is exceeded.
    while (undo_.size() > kMostSteps || (undo_.size() > kKeptSteps && undoBytes_ > kByteBudget)) {
        undoBytes_ -= undo_.front().ownBytes;
        undo_.pop_front();
    }
}

const std::string& UndoHistory::undoName() const {
    return undo_.empty() ? kNone : undo_.back().name;
}

const std::string& UndoHistory::redoName() const {
    return redo_.empty() ? kNone : redo_.back().name;
}

bool UndoHistory::Undo(ListState& now) {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    undoBytes_ -= step.ownBytes;
    std::swap(step.state, now);
    // The step now holds the state being left and is charged only its pointers and selection, as a
    // new step is.
    step.ownBytes = PointerBytes(step.state);
    redo_.push_back(std::move(step));
    return true;
}

bool UndoHistory::Redo(ListState& now) {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    std::swap(step.state, now);
    step.ownBytes = PointerBytes(step.state);
    undoBytes_ += step.ownBytes;
    undo_.push_back(std::move(step));
    return true;
}

void UndoHistory::Clear() {
    undo_.clear();
    redo_.clear();
    undoBytes_ = 0;
}

size_t UndoHistory::StepBytes(const Step& step) {
    size_t bytes = step.name.size() + step.state.currentPath.size() +
                   step.state.selected.capacity() * sizeof(step.state.selected[0]);
    for (const std::string& path : step.state.queue) bytes += path.size();
    return bytes;
}

size_t UndoHistory::heldBytes(const RowStore* besides) const {
    std::unordered_set<const void*> seen;
    // Blocks of `besides` go into `seen` first, so rows shared with it are left out of the sum.
    if (besides) besides->payloadBytes(seen);
    size_t bytes = 0;
    for (const auto* steps : {&undo_, &redo_})
        for (const Step& step : *steps)
            bytes += step.state.rows.payloadBytes(seen) + StepBytes(step);
    return bytes;
}

}  // namespace playlist
