// Dialogs that run a loop of their own (message boxes, the file, folder and colour pickers),
// and what happens to them when the program is asked to end while one is open.
//
// Every such loop of the program runs through RunModal, which keeps two promises:
// - A modal never outlives the window it belongs to. An exit that arrives while one runs (a
//   forwarded exit, a signal that ends the session, the desktop's Quit) goes through
//   CloseModalsThen: the modals are closed first and the exit finishes once the outermost
//   loop has unwound, so no window is deleted under a loop that still uses it.
// - Two modal windows never block each other. A dialog whose owner is behind another modal
//   window (the file progress window) is owned by the window in front instead, where the
//   user can answer it.
//
// Threads: UI thread only.
#pragma once

#include <functional>

class QDialog;
class QObject;
class QWidget;

namespace kit {

// Runs `dialog` (made with new, its parent the owner, or none) modally and deletes it.
// `collect` reads the answer out of it; it runs after the loop, and only while the dialog
// still exists (it is gone when its owner was deleted meanwhile). The dialog's result, or
// QDialog::Rejected when it was closed by an exit, went with its owner, or was not shown at
// all because an exit is pending.
int RunModal(QDialog* dialog, const std::function<void()>& collect = {});

// True while a dialog runs through RunModal.
bool ModalRunning();

// Runs `action` once no modal runs: at once when none does. Otherwise every running modal is
// closed as if cancelled, new ones are refused, and `action` runs from the event loop once
// the outermost modal's loop has unwound; it is dropped when `context` is deleted first.
void CloseModalsThen(QObject* context, std::function<void()> action);

// Closes, as if cancelled, the running modals owned by `owner` or by a window inside it.
void CloseModalsOf(const QWidget* owner);

}  // namespace kit
