#include "windows/secondary_window.h"

#include <QKeyEvent>

#include "settings/settings_file.h"

namespace windows {

namespace {

constexpr char kSection[] = "quorvel";
constexpr int kDefaultX = 0;
constexpr int kDefaultY = 50;

}  // namespace

void OpenOrFocus(QPointer<QWidget>& slot, const std::function<kit::Dialog*()>& create) {
    if (!slot) {
        kit::Dialog* window = create();
        if (!window || window->IsDestroyed()) return;
        window->show();
    }
    slot->raise();
    slot->activateWindow();
    // Activation hands the keyboard to the control the window chose in OnInit (or the one
    // the user last typed into); focusing the window itself would take it from there.
    if (!slot->focusWidget()) slot->setFocus(Qt::OtherFocusReason);
}

SecondaryWindow::SecondaryWindow(QPointer<QWidget>& slot, SettingsFile* settings,
                                 std::string positionKey)
    : settings_(settings), slot_(slot), positionKey_(std::move(positionKey)) {}

SecondaryWindow::~SecondaryWindow() {
    if (slot_ == this) slot_ = nullptr;
}

void SecondaryWindow::Register() {
    slot_ = this;
}

void SecondaryWindow::PlaceAtSavedPosition(QSize size) {
    // A window of fixed size keeps that property at its new size.
    if (minimumSize() == maximumSize())
        setFixedSize(size);
    else
        resize(size);
    if (positionKey_.empty() || !settings_) return;
    const int x = settings_->ReadInt(kSection, positionKey_ + "_wnd_x", kDefaultX);
    const int y = settings_->ReadInt(kSection, positionKey_ + "_wnd_y", kDefaultY);
    move(x, y);
}

void SecondaryWindow::Release() {
    if (!positionKey_.empty() && settings_) {
        settings_->WriteInt(kSection, positionKey_ + "_wnd_x", pos().x());
        settings_->WriteInt(kSection, positionKey_ + "_wnd_y", pos().y());
    }
    // A window on its way out is no longer the one a command focuses.
    if (slot_ == this) slot_ = nullptr;
}

void SecondaryWindow::OnCommand(int id) {
    if (id == kIdCancel) Destroy();
}

void SecondaryWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            SendCommand(kIdCancel);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            SendCommand(kIdOk);
            return;
        default:
            kit::Dialog::keyPressEvent(event);
    }
}

}  // namespace windows
