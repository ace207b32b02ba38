// The filters handed to the file dialogs: every pattern of a filter, each also in capitals,
// so that a desktop dialog that matches case (as Qt's own does not) still shows a file
// named "TRACK.FLAC".
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "kit/ui_services.h"

namespace {

// The patterns of a name filter "Caption (p1 p2)", matched with case as a desktop
// dialog may match them.
bool MatchesWithCase(const QString& nameFilter, const QString& file) {
    const QString patterns =
        nameFilter.mid(nameFilter.lastIndexOf('(') + 1).chopped(1);
    for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts))
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                .match(file)
                .hasMatch())
            return true;
    return false;
}

TEST(FileFilters, EveryPatternIsOfferedAsWrittenAndInCapitals) {
    const QStringList filters = kit::DialogNameFilters(
        {{"All supported media files", "*.flac;*.ogg;*.m4a"},
         {"FLAC files (*.FLAC)", "*.flac"},
         {"All files (*.*)", "*.*"}});
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0], "All supported media files (*.flac *.FLAC *.ogg *.OGG *.m4a *.M4A)");
    EXPECT_EQ(filters[1], "FLAC files (*.FLAC) (*.flac *.FLAC)");
    EXPECT_EQ(filters[2], "All files (*.*) (*.*)");
    for (const char* file : {"a.flac", "B.FLAC", "c.ogg", "D.OGG", "e.m4a", "F.M4A"})
        EXPECT_TRUE(MatchesWithCase(filters[0], file)) << file;
    for (const char* file : {"a.txt", "a.flac.txt", "flac", "a.oggx"})
        EXPECT_FALSE(MatchesWithCase(filters[0], file)) << file;
}

}  // namespace
