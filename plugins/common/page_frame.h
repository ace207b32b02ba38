// What the output plugins' settings pages share with the host's own preferences pages:
// their size and their heading. The host lays its pages out in dialog units of the
// preferences window's font, so a plugin page measures in the same units and looks like
// one of the host's pages. UI thread only.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace output_common {

// Pixels for `units` horizontal or vertical dialog units of `widget`'s font.
int DialogUnitsX(const QWidget* widget, int units);
int DialogUnitsY(const QWidget* widget, int units);

// A host page's rectangle (259 x 204 dialog units) at (x, y) of `parent`, cut off at the
// parent's right and bottom edges so that nothing runs past the window.
QRect HostPageRect(const QWidget* parent, int x, int y);

// Gives `page` the host pages' margins and puts `heading` at their heading's place, in
// capitals as theirs are written (e.g. "ALSA OUTPUT SETTINGS"). Returns the page's layout,
// for the rows below the heading.
QVBoxLayout* StartHostStylePage(QWidget* page, const QString& heading);

}  // namespace output_common
