#include "windows/license_window.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "kit/text_file.h"
#include "resources/resource_ids.h"

namespace windows {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 400;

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

    // A file that cannot be read shows an empty window.
    std::string bytes;
    kit::ReadTextFile(programFolder_ + "license.txt", bytes);
    text_->setFocus();
    text_->setPlainText(LicenseTextOf(bytes));
    text_->moveCursor(QTextCursor::Start);
    return true;
}

void LicenseWindow::OnDestroy() {
    Release();
}

void LicenseWindow::OnSize(kit::SizeKind kind) {
    if (kind != kit::SizeKind::Minimized) sizer_.Layout();
}

}  // namespace windows
