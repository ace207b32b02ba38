// Helpers of the skin tests: a Qt application, temporary folders, and theme archives made
// by the test from the default art.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "themes/png_writer.h"
#include "themes/theme_art.h"
#include "themes/zip_writer.h"

namespace skin_test {

namespace fs = std::filesystem;

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "skin_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// A fresh folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        char tmpl[] = "/tmp/qskin_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// The thirteen images of the default theme as archive entries (PNG bytes).
inline std::vector<themes::ZipEntry> DefaultThemeEntries() {
    std::vector<themes::ZipEntry> entries;
    for (const themes::ThemeImage& art : themes::DrawThemeImages())
        entries.push_back({art.name, themes::EncodePng(art.image), true});
    return entries;
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A PNG whose header claims `width` x `height` pixels, with no pixel data behind it
// (png_test.cpp).
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height);

// The folder holding the program the build laid out.
inline std::string ProgramFolder() {
    const char* dir = std::getenv("QUORVEL_BIN_DIR");
    return dir ? std::string(dir) + "/" : std::string();
}

}  // namespace skin_test
