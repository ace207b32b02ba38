/*
 * Shows the changelog read-only in the kit's text editor. ChangelogViewer filters keys: it passes
 * movement, function, search and copy keys to the editor and turns Escape and Ctrl+W into a close
 * callback. ChangelogWindow places the viewer in the dialog's text control and restores the saved
 * position. It then starts the file load and feeds the editor on each tick of its timer until the
 * window is destroyed.
 */
#include "windows/changelog_window.h"

#include <QVBoxLayout>

#include "resources/resource_ids.h"

namespace windows {

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 505;

// Control characters of the keys that reach the editor only with Ctrl held: copy, find,
// find next, go to line, find previous.
constexpr int kCtrlC = 3;
constexpr int kCtrlF = 6;
constexpr int kCtrlG = 7;
constexpr int kCtrlO = 15;
constexpr int kCtrlP = 16;
constexpr int kCtrlW = 23;
constexpr int kEscape = 27;

// Any code from kEditorKeyUp through kEditorKeyEnd, or from F1 through F12, counts, so the check
// relies on the kit numbering those keys as two unbroken runs.
bool IsMovementOrFunctionKey(int code) {
    return (code >= kit::kEditorKeyUp && code <= kit::kEditorKeyEnd) ||
           (code >= kit::kEditorKeyF1 && code <= kit::kEditorKeyF12);
}

}  // namespace

ChangelogViewer::ChangelogViewer(std::function<void()> close, QWidget* parent)
    : kit::TextEditor(parent), close_(std::move(close)) {}

ChangelogViewer::~ChangelogViewer() {
    Clear();
}

// Every key ends here and is either forwarded to the editor or dropped; no key that edits is
// forwarded, which keeps the text unchanged.
void ChangelogViewer::OnKey(int code, bool ctrlDown) {
    switch (code) {
        case kCtrlC:
        case kCtrlF:
        case kCtrlG:
        case kCtrlO:
        case kCtrlP:
            // Without Ctrl held, the same code is swallowed rather than typed.
            if (ctrlDown) kit::TextEditor::OnKey(code, ctrlDown);
            return;
        case kEscape:
            close_();
            return;
        case kCtrlW:
            if (ctrlDown) close_();
            return;
        default:
            // Characters, Enter, Backspace, Tab, Insert and Delete would change the text.
            if (IsMovementOrFunctionKey(code)) kit::TextEditor::OnKey(code, ctrlDown);
            return;
    }
}

ChangelogWindow::ChangelogWindow(QPointer<QWidget>& slot, SettingsFile* settings,
                                 std::string programFolder)
    : SecondaryWindow(slot, settings, "changelog"), programFolder_(std::move(programFolder)) {}

void ChangelogWindow::Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                           const std::string& programFolder) {
    OpenOrFocus(slot, [&]() -> kit::Dialog* {
        auto* window = new ChangelogWindow(slot, settings, programFolder);
        return window->Create(res::kChangelogDialog, owner) ? window : nullptr;
    });
}

bool ChangelogWindow::OnInit() {
    Register();
    QWidget* box = Control(res::kChangelogText);
    if (!box) return false;
    // Escape and Ctrl+W reach the window as its own cancel command, sent from the viewer's key
    // handler; the viewer is a child of the box and is deleted with it.
    viewer_ = new ChangelogViewer([this] { SendCommand(kIdCancel); }, box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer_);
    sizer_.Attach(this);
    sizer_.Add(box, 0, 0, 1, 1);
    // The window is placed before the first layout, so the sizer fills the size the window keeps.
    PlaceAtSavedPosition(QSize(kWidth, kHeight));
    sizer_.Layout();
    // A missing file shows an empty window.
    viewer_->LoadFileAsync(programFolder_ + "changelog.txt");
    viewer_->MoveCursorToStart();
    // The load runs in the background, and each 50 ms tick calls RunUpdate to bring what was read
    // into the editor.
    SetTimer(kChangelogTimer, kChangelogTimerMs);
    viewer_->setFocus();
    return true;
}

void ChangelogWindow::OnDestroy() {
    if (viewer_) viewer_->Clear();
    KillTimer(kChangelogTimer);
    Release();
}

void ChangelogWindow::OnTimer(int id) {
    if (id == kChangelogTimer && viewer_) viewer_->RunUpdate();
}

void ChangelogWindow::OnSize(kit::SizeKind kind) {
    // A minimized size is not laid out; the next resize that is not a minimize lays the box out
    // again.
    if (kind != kit::SizeKind::Minimized) sizer_.Layout();
}

}  // namespace windows
