// Finding rows by a part of their title, as the find window does while the user types.
//
// The comparison ignores case: ASCII letters by their ASCII case, letters outside ASCII by
// Unicode case folding ("é" finds "É"). A letter outside ASCII matches only letters
// outside ASCII, and accents count ("e" does not find "é"). Titles are UTF-8; the common
// case, an ASCII search text, compares bytes without converting any title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace playlist {

class PlaylistModel;

class TitleMatcher {
  public:
    explicit TitleMatcher(std::string_view text);
    // True when the text occurs in `title`. An empty text occurs nowhere.
    bool Matches(std::string_view title) const;

  private:
    std::string asciiFolded_;       // the text in lower case when it is all ASCII
    std::vector<char32_t> folded_;  // otherwise its characters, case folded,
    std::string asciiPart_;         // and its longest ASCII run in lower case
    bool ascii_ = true;
};

// The rows whose "Title" cell contains `text`, in row order.
std::vector<int> FindTitles(const PlaylistModel& model, std::string_view text);

}  // namespace playlist
