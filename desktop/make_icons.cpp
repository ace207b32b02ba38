// Build step: draws the program's icon at the desktop's usual sizes into a hicolor icon
// theme folder: make_icons OUTPUT_FOLDER writes OUTPUT_FOLDER/hicolor/NxN/apps/quorvel.png.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "resources/program_resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder) ||
            !res::DrawProgramIcon(size).save(folder + QStringLiteral("/quorvel.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %d pixel icon into %s\n", size,
                         folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
