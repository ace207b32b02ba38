#include "windows/license_window.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/text_file.h"
#include "resources/resource_ids.h"

namespace windows {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 400;
// Characters added to the box at a time: a license fits in one part, and a part takes the
// box a few milliseconds to lay out.
constexpr qsizetype kPartSize = 64 * 1024;

}  // namespace

QString LicenseTextOf(const std::string& bytes) {
    const size_t end = bytes.find('\0');
    return QString::fromUtf8(bytes.data(),
                             static_cast<qsizetype>(end == std::string::npos ? bytes.size() : end));
}

LicenseWindow::LicenseWindow(QPointer<QWidget>& slot, SettingsFile* settings,
                             std::string programFolder)
    : SecondaryWindow(slot, settings, "license"), programFolder_(std::move(programFolder)) {}

void LicenseWindow::Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                         const std::string& programFolder) {
    OpenOrFocus(slot, [&]() -> kit::Dialog* {
        auto* window = new LicenseWindow(slot, settings, programFolder);
        return window->Create(res::kLicenseDialog, owner) ? window : nullptr;
    });
}

bool LicenseWindow::OnInit() {
    Register();
    QWidget* box = Control(res::kLicenseText);
    if (!box) return false;
    // The text box fills the control's place and goes wherever the sizer takes it.
    text_ = new QPlainTextEdit(box);
    text_->setReadOnly(true);
    // Nothing is typed here, so there is nothing to undo.
    text_->setUndoRedoEnabled(false);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette colours = text_->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    text_->setPalette(colours);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    sizer_.Attach(this);
    sizer_.Add(box, 0, 0, 1, 1);
    PlaceAtSavedPosition(QSize(kWidth, kHeight));
    sizer_.Layout();

    text_->setFocus();
    // A file that cannot be read shows an empty window.
    read_ = std::make_unique<kit::BackgroundWork<QString>>([path = programFolder_ + "license.txt"] {
        std::string bytes;
        kit::ReadTextFile(path, bytes);
        return LicenseTextOf(bytes);
    });
    SetTimer(kLicenseFillTimer, kLicenseFillMs);
    return true;
}

void LicenseWindow::FillPart() {
    if (read_) {
        if (!read_->Take(pending_)) return;
        read_.reset();
        filled_ = 0;
    }
    const bool first = filled_ == 0;
    qsizetype end = std::min(pending_.size(), filled_ + kPartSize);
    // A part ends after a line break where there is one, so no line is laid out twice.
    if (end < pending_.size()) {
        const qsizetype lineEnd = pending_.lastIndexOf(QLatin1Char('\n'), end - 1);
        if (lineEnd >= filled_) end = lineEnd + 1;
        // Never between the two halves of a character outside the basic plane.
        if (pending_[end - 1].isHighSurrogate()) --end;
    }
    // Added through a cursor of its own, so the view's cursor and scroll position stay.
    QTextCursor at(text_->document());
    at.movePosition(QTextCursor::End);
    at.insertText(QStringView(pending_).sliced(filled_, end - filled_).toString());
    filled_ = end;
    if (!IsFilling()) {
        KillTimer(kLicenseFillTimer);
        pending_.clear();
        filled_ = 0;
    }
    // The view shows the text from its start, without a selection.
    if (first) text_->moveCursor(QTextCursor::Start);
}

void LicenseWindow::OnTimer(int id) {
    if (id == kLicenseFillTimer && text_) FillPart();
}

void LicenseWindow::OnDestroy() {
    KillTimer(kLicenseFillTimer);
    Release();
}

void LicenseWindow::OnSize(kit::SizeKind kind) {
    if (kind != kit::SizeKind::Minimized) sizer_.Layout();
}

}  // namespace windows
