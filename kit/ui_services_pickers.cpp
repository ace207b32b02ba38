// The colour picker of the UI services.
#include <QColor>
#include <QColorDialog>

#include "kit/modal.h"
#include "kit/ui_services.h"

namespace kit {

namespace {

QColor FromRgb(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

uint32_t ToRgb(const QColor& color) {
    return (static_cast<uint32_t>(color.red()) << 16) |
           (static_cast<uint32_t>(color.green()) << 8) | static_cast<uint32_t>(color.blue());
}

}  // namespace

bool QtUiServices::ColorDialog(QWidget* owner, uint32_t initial,
                               std::array<uint32_t, 16>& customColors, uint32_t& chosen) {
    // Qt keeps one set of custom colours for the process; the caller's set is put in
    // before and taken back after, so each caller keeps its own.
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
        QColorDialog::setCustomColor(i, FromRgb(customColors[static_cast<size_t>(i)]));
    auto* dialog = new QColorDialog(FromRgb(initial), owner);
    QColor selected;
    const bool accepted =
        RunModal(dialog, [&] { selected = dialog->selectedColor(); }) == QDialog::Accepted;
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
        customColors[static_cast<size_t>(i)] = ToRgb(QColorDialog::customColor(i));
    if (!accepted) return false;
    chosen = ToRgb(selected);
    return true;
}

bool RecordingUiServices::ColorDialog(QWidget* owner, uint32_t initial,
                                      std::array<uint32_t, 16>& customColors, uint32_t& chosen) {
    colorDialogs.push_back({owner != nullptr, initial, customColors});
    if (!customColorAnswers.empty()) {
        customColors = customColorAnswers.front();
        customColorAnswers.erase(customColorAnswers.begin());
    }
    if (colorAnswers.empty()) return false;
    const int64_t answer = colorAnswers.front();
    colorAnswers.erase(colorAnswers.begin());
    if (answer < 0) return false;
    chosen = static_cast<uint32_t>(answer) & 0xFFFFFF;
    return true;
}

}  // namespace kit
