// The "Scan ReplayGain" progress window: the file being measured and the part of the scan
// done. Closing it (its close box or Escape) cancels the scan; it closes itself once the
// worker has stopped and then reports the end. It is not modal: the program stays usable
// while a long selection is measured.
//
// Threads: UI thread. It reads the scan's progress without waiting for the worker.
#pragma once

#include <functional>

#include "kit/dialog.h"

namespace replaygain {

class GainScan;

inline constexpr int kScanProgressTimer = 1210;  // 50 ms: text and bar

class ScanProgressWindow : public kit::Dialog {
    Q_OBJECT
  public:
    // `scan` must outlive the window. `finished` runs once, when the scan has stopped.
    ScanProgressWindow(GainScan& scan, std::function<void()> finished);

    // Creates the window, owned by `owner`, and shows it. False when it could not be made.
    bool Open(QWidget* owner);

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnCommand(int id) override;
    void OnClose() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Refresh();

    GainScan& scan_;
    std::function<void()> finished_;
};

}  // namespace replaygain
