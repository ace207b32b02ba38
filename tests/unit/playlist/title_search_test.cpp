// Finding titles as the find window does: case ignored, ASCII and beyond, empty text finds
// nothing, and a broken title never stops a search.
#include "playlist/title_search.h"

#include <gtest/gtest.h>

#include "playlist/playlist_model.h"

namespace playlist {
namespace {

TEST(TitleMatcher, FindsTheTextInsideTitlesWithoutRegardToCase) {
    struct Case {
        const char* text;
        const char* title;
        bool found;
    } cases[] = {
        {"ab", "Abba", true},
        {"ab", "Cab", true},
        {"ab", "xyz", false},
        {"AB", "cab", true},
        {"Song 1", "song 12 (remastered)", true},
        {"abc", "ab", false},
        {"", "anything", false},
        {"", "", false},
        {" ", "a b", true},
        // Outside ASCII: case folded, accents count.
        {"é", "CAFÉ", true},
        {"CAFÉ", "un café noir", true},
        {"e", "café", false},
        {"é", "cafe", false},
        {"ß", "Straße", true},
        {"ÄÖÜ", "äöü", true},
        {"Ωμέγα", "ΩΜΈΓΑ", true},
        {"東京", "Tokyo 東京 Nights", true},
        {"京東", "東京", false},
        {"ｔｏｋｙｏ", "ＴＯＫＹＯ", true},
        // Broken UTF-8 in a title is searched like any other text.
        {"a", "\xff\xfe a", true},
        {"é", "\xc3", false},
        {"a", "\xc1\xa1", false},  // an overlong "a" is no "a"
        // Letters that fold into ASCII still match only themselves.
        {"k", "\u212A", false},
        {"\u212A", "k", false},
        {"\u212A", "\u212A", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleMatcher(c.text).Matches(c.title), c.found) << c.text << " in " << c.title;
}

TEST(FindTitles, ListsTheMatchingRowsInOrderAndSearchesOnlyTheTitle) {
    PlaylistModel model;
    std::vector<CellTexts> rows(4);
    const char* titles[] = {"Abba", "Cab", "xyz", "Gabriel"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i][2] = titles[i];
        rows[i][3] = "Abbey Road";  // the artist: never searched
    }
    model.appendRows(std::move(rows), {0, 1, 2, 3});
    EXPECT_EQ(FindTitles(model, "ab"), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(FindTitles(model, "road"), std::vector<int>{});
    EXPECT_EQ(FindTitles(model, ""), std::vector<int>{});
    EXPECT_EQ(FindTitles(PlaylistModel(), "ab"), std::vector<int>{});
    // The folded titles lie back to back: no match runs from one title into the next.
    EXPECT_EQ(FindTitles(model, "bacab"), std::vector<int>{});
    EXPECT_EQ(FindTitles(model, std::string_view("a\0c", 3)), std::vector<int>{});
}

}  // namespace
}  // namespace playlist
