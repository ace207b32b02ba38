#include "filetasks/file_progress_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include "filetasks/file_task.h"
#include "kit/modal.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"

namespace filetasks {

namespace {
constexpr char kSection[] = "quorvel";
constexpr int kTickMs = 50;
// The dialog manager's cancel command: the close box and the Escape key.
constexpr int kCancelCommand = 2;

// The file-name part of a path.
std::string FileName(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

FileProgressWindow::FileProgressWindow(FileTask& task, SettingsFile& settings)
    : task_(task), settings_(settings) {}

bool FileProgressWindow::Open(QWidget* owner) {
    if (!Create(res::kFileProgressDialog, owner)) return false;
    // Modal without a loop of its own: the other windows take no input while it is open.
    setWindowModality(Qt::ApplicationModal);
    show();
    return true;
}

bool FileProgressWindow::OnInit() {
    move(settings_.ReadInt(kSection, "file_prog_wnd_x", 0),
         settings_.ReadInt(kSection, "file_prog_wnd_y", 50));
    SetTimer(kProgressTimer, kTickMs);
    return true;
}

void FileProgressWindow::OnDestroy() {
    settings_.WriteInt(kSection, "file_prog_wnd_x", frameGeometry().x());
    settings_.WriteInt(kSection, "file_prog_wnd_y", frameGeometry().y());
    KillTimer(kProgressTimer);
    highest_ = 0;
}

void FileProgressWindow::OnTimer(int id) {
    if (id == kProgressTimer) Refresh();
}

void FileProgressWindow::Refresh() {
    const size_t count = task_.foundCount();
    int percentage = 0;
    if (count > 0)
        percentage =
            static_cast<int>((static_cast<size_t>(task_.currentIndex()) + 1) * 100 / count);
    // The bar never moves back while the window is open.
    if (percentage > highest_) highest_ = percentage;
    const std::string text = task_.scanning() ? "Preparing..." : FileName(task_.currentItem());
    if (auto* label = qobject_cast<QLabel*>(Control(res::kProgressText)))
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (auto* bar = qobject_cast<QProgressBar*>(Control(res::kProgressBar))) {
        bar->setRange(0, 100);
        if (highest_ != 0) bar->setValue(highest_);
    }
}

void FileProgressWindow::OnCommand(int id) {
    // The window stays until the task has stopped and the main window closes it.
    if (id != kCancelCommand) return;
    task_.Cancel();
    // A task waiting for the answer to a box gives up as well.
    kit::CloseModalsOf(this);
}

void FileProgressWindow::OnClose() {
    SendCommand(kCancelCommand);
}

void FileProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return SendCommand(kCancelCommand);
    kit::Dialog::keyPressEvent(event);
}

}  // namespace filetasks
