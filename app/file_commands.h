// The five file commands of the FILE menu: each asks for a folder or for files with the
// desktop's dialog and hands the answer to the file task worker, then returns at once.
// A cancelled dialog leaves everything as it was.
//
// Threads: user-interface thread.
#pragma once

#include "filetasks/file_task.h"

class QWidget;

namespace app {

// Shows the dialog of `task` (titled "Play folder", "Play files", "Add folder", "Add files"
// or "Load playlist") owned by `owner` and, when something was chosen, records the request.
void RequestFileTask(filetasks::Task task, QWidget* owner, filetasks::FileTask& fileTask);

}  // namespace app
