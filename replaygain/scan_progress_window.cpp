/*
 * Shows a progress dialog for a GainScan without blocking the program. A 50 ms timer refreshes the
 * file name and the bar while the worker is busy; on the first tick after it stops, the window
 * destroys itself and runs the finished callback. The close box and Escape both send the cancel
 * command, which only asks the scan to cancel.
 */
#include "replaygain/scan_progress_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "replaygain/gain_scan.h"
#include "resources/resource_ids.h"

namespace replaygain {

namespace {
constexpr char kTitle[] = "Scan ReplayGain";
constexpr int kTickMs = 50;
// The dialog manager's cancel command: the close box and the Escape key.
constexpr int kCancelCommand = 2;

// Keeps what follows the last slash or backslash: "/music/a.flac" gives "a.flac", and a path with
// no separator comes back whole. An empty path gives an empty name, which Refresh shows as
// "Preparing...".
std::string FileName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

ScanProgressWindow::ScanProgressWindow(GainScan& scan, std::function<void()> finished)
    : scan_(scan), finished_(std::move(finished)) {}

bool ScanProgressWindow::Open(QWidget* owner) {
    // The file tasks' progress layout: one line of text above a bar.
    if (!Create(res::kFileProgressDialog, owner)) return false;
    setWindowTitle(kTitle);
    show();
    return true;
}

bool ScanProgressWindow::OnInit() {
    SetTimer(kScanProgressTimer, kTickMs);
    Refresh();
    return true;
}

void ScanProgressWindow::OnDestroy() {
    KillTimer(kScanProgressTimer);
}

void ScanProgressWindow::OnTimer(int id) {
    if (id != kScanProgressTimer) return;
    if (scan_.busy()) return Refresh();
    KillTimer(kScanProgressTimer);
    // finished_ is moved into a local before Destroy, so the callback outlives the window and can
    // run only once.
    std::function<void()> finished = std::move(finished_);
    Destroy();
    if (finished) finished();
}

void ScanProgressWindow::Refresh() {
    const std::string file = FileName(scan_.currentFile());
    const std::string text = file.empty() ? "Preparing..." : file;
    if (auto* label = qobject_cast<QLabel*>(Control(res::kProgressText)))
        label->setText(QString::fromStdString(text));
    if (auto* bar = qobject_cast<QProgressBar*>(Control(res::kProgressBar))) {
        bar->setRange(0, 100);
        // A fraction of 0.456 shows 45; values outside 0..1 are clamped to 0 or 100.
        bar->setValue(std::clamp(static_cast<int>(scan_.fraction() * 100.0), 0, 100));
    }
}

void ScanProgressWindow::OnCommand(int id) {
    // The window stays until the worker has stopped; the timer then closes it.
    if (id == kCancelCommand) scan_.Cancel();
}

void ScanProgressWindow::OnClose() {
    SendCommand(kCancelCommand);
}

void ScanProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return SendCommand(kCancelCommand);
    kit::Dialog::keyPressEvent(event);
}

}  // namespace replaygain
