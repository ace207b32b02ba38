#include "page_frame.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace output_common {

namespace {

constexpr int kPageWidthUnits = 259;
constexpr int kPageHeightUnits = 204;
constexpr int kMarginUnits = 4;  // the host pages' headings sit 4 units in from the corner

// The host's base units: half of the mean width of the 52 letters, rounded up, and the
// font's height; a horizontal unit is a quarter of the first, a vertical an eighth of the
// second.
int BaseX(const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
}

int Scale(int units, int base, int per) {
    return static_cast<int>(std::lround(static_cast<double>(units) * base / per));
}

}  // namespace

int DialogUnitsX(const QWidget* widget, int units) {
    return Scale(units, BaseX(widget), 4);
}

int DialogUnitsY(const QWidget* widget, int units) {
    return Scale(units, QFontMetrics(widget->font()).height(), 8);
}

QRect HostPageRect(const QWidget* parent, int x, int y) {
    const int width = std::min(DialogUnitsX(parent, kPageWidthUnits), parent->width() - x);
    const int height = std::min(DialogUnitsY(parent, kPageHeightUnits), parent->height() - y);
    return QRect(x, y, std::max(0, width), std::max(0, height));
}

QVBoxLayout* StartHostStylePage(QWidget* page, const QString& heading) {
    auto* layout = new QVBoxLayout(page);
    const int marginX = DialogUnitsX(page, kMarginUnits);
    const int marginY = DialogUnitsY(page, kMarginUnits);
    layout->setContentsMargins(marginX, marginY, marginX, marginY);
    auto* title = new QLabel(heading.toUpper(), page);
    title->setObjectName(QStringLiteral("heading"));
    layout->addWidget(title);
    return layout;
}

}  // namespace output_common
