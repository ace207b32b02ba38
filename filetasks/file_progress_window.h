// The "File progress" window shown while a long file task runs: the name of the file being
// added or loaded and the percentage done. Closing it (its close box or Escape) cancels
// the task; the main window closes it once the task is no longer busy.
//
// Threads: UI thread. It reads the task's progress without waiting for the worker.
#pragma once

#include "kit/dialog.h"

class SettingsFile;

namespace filetasks {

class FileTask;

inline constexpr int kProgressTimer = 1200;  // 50 ms: text and bar

class FileProgressWindow : public kit::Dialog {
    Q_OBJECT
  public:
    // `task` and `settings` must outlive the window.
    FileProgressWindow(FileTask& task, SettingsFile& settings);

    // Creates the window from its template, owned by `owner`, and shows it. While it is
    // open the other windows of the program take no input. False when it could not be
    // created.
    bool Open(QWidget* owner);

    // The largest percentage shown since the window opened.
    int highestPercentage() const { return highest_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnCommand(int id) override;
    void OnClose() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Refresh();

    FileTask& task_;
    SettingsFile& settings_;
    int highest_ = 0;
};

}  // namespace filetasks
