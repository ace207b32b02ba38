/*
 * Paints the program icon with QPainter at 16 and 32 pixels and puts both images in one QIcon.
 */
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "resources/program_resources.h"

namespace res {

// A record on a dark tile: drawn at each size so that the small icon stays crisp.
QImage DrawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x24, 0x2c));
    // The corner radius is a sixth of the size: about 2.7 pixels at 16 and 5.3 at 32.
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    QPointF centre(size / 2.0, size / 2.0);
    p.setBrush(QColor(0xc0, 0xc0, 0xc0));
    // The disc, label and hole radii are 40, 16 and 5 percent of the size, and the hole reuses the
    // tile colour.
    p.drawEllipse(centre, size * 0.40, size * 0.40);
    p.setBrush(QColor(0xe0, 0x8a, 0x1e));
    p.drawEllipse(centre, size * 0.16, size * 0.16);
    p.setBrush(QColor(0x20, 0x24, 0x2c));
    p.drawEllipse(centre, size * 0.05, size * 0.05);
    p.end();
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(16)));
    icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(32)));
    return icon;
}

}  // namespace res
