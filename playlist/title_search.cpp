#include "playlist/title_search.h"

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

}  // namespace

TitleMatcher::TitleMatcher(std::string_view text) : ascii_(IsAscii(text)) {
    if (ascii_) {
        asciiFolded_.reserve(text.size());
        for (char c : text) asciiFolded_.push_back(LowerAscii(c));
    } else {
        text_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
}

bool TitleMatcher::Matches(std::string_view title) const {
    if (ascii_) return !asciiFolded_.empty() && ContainsAsciiFolded(title, asciiFolded_);
    // Letters outside ASCII match only letters outside ASCII: an all-ASCII title cannot
    // hold the text, and only the other titles pay for the conversion.
    if (IsAscii(title)) return false;
    const QString wide = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    return wide.contains(text_, Qt::CaseInsensitive);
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
