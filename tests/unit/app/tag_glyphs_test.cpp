// Tags come in every script: the playlist's cells draw the emoji, CJK and other scripts of
// users' tags with real glyphs from the fonts scripts/deps.sh installs, never with the
// empty box of a missing glyph.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

struct Coverage {
    int glyphs = 0;
    int missing = 0;       // glyphs drawn as the missing-glyph box, or with no font at all
    QStringList families;  // the fonts the text was drawn with
};

// Lays `text` out as a cell does, with the font's fallbacks.
Coverage CoverageOf(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Coverage coverage;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        coverage.glyphs += glyphs.size();
        // A script no font covers comes as a run drawn with boxes by a stand-in that has no
        // character map (and no family name to ask for).
        const QRawFont raw = run.rawFont();
        if (!raw.isValid() || raw.fontTable("cmap").isEmpty()) {
            coverage.missing += glyphs.size();
            continue;
        }
        coverage.families << raw.familyName();
        for (quint32 glyph : glyphs)
            if (glyph == 0) ++coverage.missing;
    }
    return coverage;
}

class TagGlyphsTest : public MainWindowTest {};

TEST_F(TagGlyphsTest, PlaylistCellsHaveGlyphsForEveryScriptOfTags) {
    Open();
    ASSERT_NE(state_.playlistView, nullptr);
    const QFont font = state_.playlistView->table().font();
    const struct {
        const char* script;
        const char* text;
    } cases[] = {
        {"emoji", "\U0001F3B5 Lo-fi \U0001F4BF \U0001F600"},
        {"symbols", "\u266B \u2605 \u00A9"},
        {"Chinese and Japanese", "\u6771\u4EAC\u4E8B\u5909 \u3072\u3089\u304C\u306A"},
        {"Korean", "\uBC29\uD0C4\uC18C\uB144\uB2E8"},
        {"Greek and Cyrillic",
         "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC "
         "\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
        {"Arabic and Hebrew",
         "\u0627\u0644\u0639\u0631\u0628\u064A\u0629 "
         "\u05E2\u05D1\u05E8\u05D9\u05EA"},
        {"Devanagari", "\u0939\u093F\u0928\u094D\u0926\u0940"},
        {"Thai", "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
    };
    for (const auto& c : cases) {
        const Coverage coverage = CoverageOf(font, QString::fromUtf8(c.text));
        EXPECT_GT(coverage.glyphs, 0) << c.script;
        EXPECT_EQ(coverage.missing, 0)
            << c.script << " drawn with " << coverage.families.join(", ").toStdString();
    }
}

}  // namespace
}  // namespace app_test
