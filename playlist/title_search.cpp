#include "playlist/title_search.h"

#include <QChar>
#include <algorithm>

#include "playlist/playlist_model.h"

namespace playlist {

namespace {

const int kTitleColumn = ColumnByCommand(kTitleColumnId);

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `folded` (lower case ASCII, not empty) in `text`, ASCII letters compared without case.
// The bytes of a UTF-8 sequence are never ASCII, so they match no byte of `folded`.
bool ContainsAsciiFolded(std::string_view text, std::string_view folded) {
    if (folded.size() > text.size()) return false;
    const char first = folded.front();
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
    const size_t last = text.size() - folded.size();
    for (size_t i = 0; i <= last; ++i) {
        if (text[i] != first && text[i] != firstUpper) continue;
        size_t k = 1;
        while (k < folded.size() && LowerAscii(text[i + k]) == folded[k]) ++k;
        if (k == folded.size()) return true;
    }
    return false;
}

// The next character of UTF-8 `text` from `at` (moved past it), case folded. A byte that
// does not start a valid sequence reads as U+FFFD, so every text is searchable.
char32_t NextFolded(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {  // most characters of most titles: folded without a table
        ++at;
        return static_cast<char32_t>(LowerAscii(static_cast<char>(first)));
    }
    size_t length = first < 0x80           ? 1
                    : (first >> 5) == 0x6  ? 2
                    : (first >> 4) == 0xE  ? 3
                    : (first >> 3) == 0x1E ? 4
                                           : 0;
    char32_t c = length == 1   ? first
                 : length == 2 ? first & 0x1F
                 : length == 3 ? first & 0x0F
                               : first & 0x07;
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= text.size() || (byte(at + k) & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    if (length == 0) {
        ++at;
        return 0xFFFD;
    }
    at += length;
    return QChar::toCaseFolded(c);
}

// `folded` (not empty) in `text`, comparing case-folded characters.
bool ContainsFolded(std::string_view text, const std::vector<char32_t>& folded) {
    std::vector<char32_t>::size_type matched = 0;
    // Restart points: after a partial match fails, the search goes on from the character
    // after the one where that match began.
    size_t start = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (matched == 0) start = at;
        const char32_t c = NextFolded(text, at);
        if (c == folded[matched]) {
            if (++matched == folded.size()) return true;
            continue;
        }
        if (matched > 0) {
            matched = 0;
            at = start;
            NextFolded(text, at);
        }
    }
    return false;
}

}  // namespace

TitleMatcher::TitleMatcher(std::string_view text) : ascii_(IsAscii(text)) {
    if (ascii_) {
        asciiFolded_.reserve(text.size());
        for (char c : text) asciiFolded_.push_back(LowerAscii(c));
    } else {
        for (size_t at = 0; at < text.size();) folded_.push_back(NextFolded(text, at));
        // A title without the text's longest ASCII run cannot hold the text: most titles
        // are ruled out by the fast comparison.
        size_t runStart = 0;
        for (size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) continue;
            if (at - runStart > asciiPart_.size())
                asciiPart_ = text.substr(runStart, at - runStart);
            runStart = at + 1;
        }
        for (char& c : asciiPart_) c = LowerAscii(c);
    }
}

bool TitleMatcher::Matches(std::string_view title) const {
    if (ascii_) return !asciiFolded_.empty() && ContainsAsciiFolded(title, asciiFolded_);
    // Letters outside ASCII match only letters outside ASCII: an all-ASCII title cannot
    // hold the text, and only the other titles pay for the conversion.
    if (!asciiPart_.empty() && !ContainsAsciiFolded(title, asciiPart_)) return false;
    if (IsAscii(title)) return false;
    return ContainsFolded(title, folded_);
}

std::vector<int> FindTitles(const PlaylistModel& model, std::string_view text) {
    std::vector<int> rows;
    if (text.empty()) return rows;
    const TitleMatcher matcher(text);
    for (int row = 0; row < model.count(); ++row)
        if (matcher.Matches(model.cell(row, kTitleColumn))) rows.push_back(row);
    return rows;
}

}  // namespace playlist
