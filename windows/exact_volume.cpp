/*
 * Parses a typed decibel value and applies it to the player. ParseExactVolume accepts only a plain
 * decimal within -150..0. The dialog's OK command reads the edit box through it, sets the volume
 * under the player lock and closes. When the text is rejected, the box stays open.
 */
#include "windows/exact_volume.h"

#include <QCursor>
#include <QLineEdit>
#include <cmath>
#include <limits>

#include "kit/number_text.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "resources/resource_ids.h"

namespace windows {

namespace {

constexpr double kMinDecibels = -150.0;
constexpr double kMaxDecibels = 0.0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An optional leading "-", then digits and at most one "."; at least one digit.
bool IsPlainDecimal(std::string_view text) {
    // A '.' is refused at index 0, so ".5" fails while "-.5" and "5." pass; "-" alone has no digit
    // and fails.
    bool point = false;
    bool digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digit = true;
        } else if (c == '.' && !point && i > 0) {
            point = true;
        } else if (!(c == '-' && i == 0)) {
            return false;
        }
    }
    return digit;
}

}  // namespace

std::optional<double> ParseExactVolume(std::string_view text) {
    // The text is cut before it is trimmed, so spaces past byte 2047 are never seen. Only the
    // space character is trimmed, so a tab makes the text fail.
    text = text.substr(0, kExactVolumeTextLimit);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || !IsPlainDecimal(text)) return std::nullopt;
    double value = kit::ParseDouble(text);
    if (std::fabs(value - kMinDecibels) <= std::numeric_limits<double>::epsilon() * -kMinDecibels)
        value = kMinDecibels;
    // The range is written negated, so any value that compares false, NaN included, is refused.
    if (!(value >= kMinDecibels && value <= kMaxDecibels)) return std::nullopt;
    // "-0" is 0 dB.
    return value == 0.0 ? 0.0 : value;
}

ExactVolumeDialog::ExactVolumeDialog(QPointer<QWidget>& slot, playback::Player& player)
    : SecondaryWindow(slot, nullptr, std::string()), player_(player) {}

void ExactVolumeDialog::Open(QPointer<QWidget>& slot, QWidget* owner, playback::Player& player) {
    OpenOrFocus(slot, [&]() -> kit::Dialog* {
        auto* dialog = new ExactVolumeDialog(slot, player);
        return dialog->Create(res::kExactVolumeDialog, owner) ? dialog : nullptr;
    });
}

QLineEdit* ExactVolumeDialog::edit() const {
    return qobject_cast<QLineEdit*>(Control(res::kExactVolumeEdit));
}

bool ExactVolumeDialog::OnInit() {
    Register();
    if (!edit()) return false;
    // The box appears with its top-left corner at the mouse pointer.
    move(QCursor::pos());
    edit()->setFocus();
    return true;
}

void ExactVolumeDialog::OnDestroy() {
    Release();
}

void ExactVolumeDialog::OnCommand(int id) {
    // Every other command, Cancel among them, goes to the base class.
    if (id != kIdOk) {
        SecondaryWindow::OnCommand(id);
        return;
    }
    const std::string text = edit()->text().toStdString();
    const std::optional<double> decibels = ParseExactVolume(text);
    if (!decibels) return;
    {
        // The lock covers only the volume call and is released before Destroy.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player_.SetVolumeDecibels(*decibels);
    }
    Destroy();
}

}  // namespace windows
