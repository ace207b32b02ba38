#include "playlist/title_search.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>

#include "playlist/playlist_model.h"

namespace playlist {

namespace {

const int kTitleColumn = ColumnByCommand(kTitleColumnId);
constexpr char32_t kReplacement = 0xFFFD;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The character of UTF-8 `text` that starts at `at` (not ASCII), moving `at` past it. A byte
// that starts no valid sequence, an overlong form, a surrogate or a value beyond Unicode
// reads as U+FFFD and moves one byte, so the folded form is always valid UTF-8.
char32_t DecodeWide(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    const size_t length = (first >> 5) == 0x6    ? 2
                          : (first >> 4) == 0xE  ? 3
                          : (first >> 3) == 0x1E ? 4
                                                 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    char32_t c = length == 2 ? first & 0x1F : length == 3 ? first & 0x0F : first & 0x07;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return kReplacement;
    }
    at += length;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// The form a letter outside ASCII takes when folded. A few letters fold into ASCII (the
// Kelvin sign into "k"): they keep their own form, so that letters outside ASCII match only
// letters outside ASCII.
char32_t FoldWide(char32_t c) {
    const char32_t folded = QChar::toCaseFolded(c);
    return folded < 0x80 ? c : folded;
}

// Accented Latin, Greek and Cyrillic letters, the most common outside ASCII, from a table:
// folding a playlist's titles then costs little more than copying them.
char32_t FoldTwoByte(char32_t c) {
    static const std::array<char32_t, 0x800> table = [] {
        std::array<char32_t, 0x800> folded{};
        for (char32_t k = 0x80; k < 0x800; ++k) folded[k] = FoldWide(k);
        return folded;
    }();
    return c < 0x800 ? table[c] : FoldWide(c);
}

void AppendFolded(std::string& out, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const char byte = text[at];
        if (static_cast<unsigned char>(byte) < 0x80) {  // most characters of most titles
            out.push_back(LowerAscii(byte));
            ++at;
            continue;
        }
        AppendUtf8(out, FoldTwoByte(DecodeWide(text, at)));
    }
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    AppendFolded(folded, text);
    return folded;
}

bool TitleMatcher::Matches(std::string_view title) const {
    return !folded_.empty() && FoldForSearch(title).find(folded_) != std::string::npos;
}

void TitleIndex::Rebuild(const PlaylistModel& model) {
    // The buffers are refilled in place: fresh memory is slow to touch, and folding again
    // after an edit writes about as much as before.
    folded_.clear();
    ends_.clear();
    const int count = model.count();
    ends_.reserve(static_cast<size_t>(count));
    size_t bytes = 0;
    for (int row = 0; row < count; ++row) bytes += model.cell(row, kTitleColumn).size() + 1;
    folded_.reserve(bytes + bytes / 8);
    for (int row = 0; row < count; ++row) {
        AppendFolded(folded_, model.cell(row, kTitleColumn));
        ends_.push_back(folded_.size());
        folded_.push_back('\0');
    }
}

std::vector<int> TitleIndex::Find(std::string_view text) const {
    std::vector<int> rows;
    const std::string needle = FoldForSearch(text);
    if (needle.empty()) return rows;
    const char* base = folded_.data();
    auto end = ends_.begin();
    for (size_t at = 0; at < folded_.size();) {
        const void* hit = memmem(base + at, folded_.size() - at, needle.data(), needle.size());
        if (!hit) break;
        const size_t found = static_cast<size_t>(static_cast<const char*>(hit) - base);
        end = std::lower_bound(end, ends_.end(), found);
        if (found + needle.size() <= *end) {
            rows.push_back(static_cast<int>(end - ends_.begin()));
            at = *end + 1;  // the next title
        } else {
            at = found + 1;  // a text holding a NUL ran into the next title
        }
    }
    return rows;
}

std::vector<int> FindTitles(const PlaylistModel& model, std::string_view text) {
    if (text.empty()) return {};
    TitleIndex titles;
    titles.Rebuild(model);
    return titles.Find(text);
}

}  // namespace playlist
