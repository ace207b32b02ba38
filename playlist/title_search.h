// Finding rows by a part of their title, as the find window does while the user types.
//
// The comparison ignores case: ASCII letters by their ASCII case, letters outside ASCII by
// Unicode case folding ("é" finds "É"). A letter outside ASCII matches only letters
// outside ASCII, and accents count ("e" does not find "é"). Titles are UTF-8; a byte that
// starts no valid sequence reads as U+FFFD, so a broken title is searched like any other.
//
// Both sides are folded into one form first (ASCII letters lowered, other letters case
// folded, everything UTF-8), after which a match is a plain byte search: UTF-8 never
// matches in the middle of a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace playlist {

class PlaylistModel;

// `text` in the folded form described above.
std::string FoldForSearch(std::string_view text);

// One text matched against titles one at a time.
class TitleMatcher {
  public:
    explicit TitleMatcher(std::string_view text) : folded_(FoldForSearch(text)) {}
    // True when the text occurs in `title`. An empty text occurs nowhere.
    bool Matches(std::string_view title) const;

  private:
    std::string folded_;
};

// Every title of a playlist folded once, back to back, so that each search while the user
// types is one pass of a byte search over a few megabytes instead of a conversion of each
// title. A copy: it does not follow later changes of the playlist.
class TitleIndex {
  public:
    // Folds the titles of `model`, replacing what was folded before.
    void Rebuild(const PlaylistModel& model);

    // The rows whose title contains `text`, in row order. An empty text finds nothing.
    std::vector<int> Find(std::string_view text) const;
    int rows() const { return static_cast<int>(ends_.size()); }

  private:
    std::string folded_;        // each folded title followed by a NUL
    std::vector<size_t> ends_;  // where each title's NUL stands in `folded_`
};

// The rows whose "Title" cell contains `text`, in row order.
std::vector<int> FindTitles(const PlaylistModel& model, std::string_view text);

}  // namespace playlist
