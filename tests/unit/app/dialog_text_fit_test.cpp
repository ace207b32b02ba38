// Every caption a window template puts on a label, button or check box is shown whole with
// the dialog font the machine has, whatever family fontconfig chooses for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <string>
#include <vector>

#include "kit/dialog.h"
#include "tests/unit/app/main_window_fixture.h"

namespace {

using kit::ControlKind;

// One line of text at the dialog font: taller controls may wrap their text.
bool IsSingleLine(const kit::ControlTemplate& c) {
    const QRect pixels = kit::DialogUnitsToPixels(QRect(c.x, c.y, c.width, c.height));
    return pixels.height() < 2 * QFontMetrics(kit::DialogFont()).lineSpacing();
}

// The room a control leaves for its caption.
int TextRoom(const kit::ControlTemplate& c) {
    const int width = kit::DialogUnitsToPixels(QRect(c.x, c.y, c.width, c.height)).width();
    QStyle* style = QApplication::style();
    switch (c.kind) {
        case ControlKind::CheckBox:
            return width - style->pixelMetric(QStyle::PM_IndicatorWidth) -
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        case ControlKind::Button:
            return width - 2 * style->pixelMetric(QStyle::PM_ButtonMargin) / 2;
        default:
            return width;
    }
}

TEST(DialogTextFit, EverySingleLineCaptionOfEveryTemplateIsShownWhole) {
    app_test::EnsureApp();
    const QFontMetrics metrics(kit::DialogFont());
    std::vector<std::string> cut;
    for (int id : kit::DialogTemplateIds()) {
        for (const kit::ControlTemplate& c : kit::FindDialogTemplate(id)->controls) {
            const bool captioned = c.kind == ControlKind::Static || c.kind == ControlKind::Button ||
                                   c.kind == ControlKind::CheckBox;
            if (!captioned || c.text.empty() || !IsSingleLine(c)) continue;
            const QString text = QString::fromStdString(c.text).remove('&');
            const int needed = metrics.horizontalAdvance(text);
            if (needed > TextRoom(c))
                cut.push_back(std::to_string(id) + " \"" + c.text + "\": " +
                              std::to_string(needed) + " px in " + std::to_string(TextRoom(c)));
        }
    }
    std::string report;
    for (const std::string& line : cut) report += line + "\n";
    EXPECT_TRUE(cut.empty()) << "font " << QFontInfo(kit::DialogFont()).family().toStdString()
                             << "\n"
                             << report;
}

}  // namespace
