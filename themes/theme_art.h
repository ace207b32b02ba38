// The images of the default theme, drawn in code. Every image is drawn at twice the size
// the strip shows it at, so it stays sharp on a 200 % screen and is scaled down evenly at
// 100 %.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace themes {

inline constexpr int kArtScale = 2;  // image pixels per strip pixel

struct ThemeImage {
    std::string name;  // the entry name in the archive
    QImage image;
};

// The thirteen images of the transport strip, in archive order.
std::vector<ThemeImage> DrawThemeImages();

}  // namespace themes
