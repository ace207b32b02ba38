// The build step of the default theme: draws its images and packs them into the archive.
//
// Usage: quorvel_make_theme ARCHIVE [PNG_FOLDER]
// With PNG_FOLDER the images are also written there one by one, to look at.
#include <cstdio>
#include <fstream>

#include "themes/png_writer.h"
#include "themes/theme_art.h"
#include "themes/zip_writer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE [PNG_FOLDER]\n", argv[0]);
        return 2;
    }
    std::vector<themes::ZipEntry> entries;
    for (const themes::ThemeImage& art : themes::DrawThemeImages()) {
        std::vector<uint8_t> png = themes::EncodePng(art.image);
        if (png.empty()) {
            std::fprintf(stderr, "cannot encode %s\n", art.name.c_str());
            return 1;
        }
        if (argc > 2) {
            std::ofstream out(std::string(argv[2]) + "/" + art.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()),
                      static_cast<std::streamsize>(png.size()));
        }
        entries.push_back({art.name, std::move(png), true});
    }
    if (!themes::WriteZip(argv[1], entries)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
