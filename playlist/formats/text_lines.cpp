/*
 * Turns a playlist's bytes into UTF-8 and splits it into trimmed, nonblank lines; it also has
 * helpers for one-line values and whole integers. DecodePlaylistText checks for a byte-order mark,
 * then validates with IsValidUtf8, which steps one SequenceLength at a time, and falls back to
 * Latin1ToUtf8 only where Latin-1 is allowed.
 */
#include "playlist/formats/text_lines.h"

#include <charconv>
#include <cstdint>

namespace playlist::formats {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not a valid
// one (overlong forms, surrogates and values past U+10FFFF are refused).
size_t SequenceLength(std::string_view text) {
    const auto c0 = static_cast<unsigned char>(text[0]);
    if (c0 < 0x80) return 1;
    // Leads 0x80 to 0xC1 give 0: a stray continuation byte, or a two-byte form that could only
    // encode below U+0080. `text` must be nonempty; the size check makes reading text[1] below
    // stay in range.
    size_t length = c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC2 ? 2 : 0;
    if (length == 0 || c0 > 0xF4 || text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) return 0;
    const auto c1 = static_cast<unsigned char>(text[1]);
    if (c0 == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c0 == 0xED && c1 >= 0xA0) return 0;  // surrogate
    if (c0 == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c0 == 0xF4 && c1 >= 0x90) return 0;  // past U+10FFFF
    return length;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const size_t length = SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // A Latin-1 byte's value is its code point, so each byte from 0x80 becomes two: 0xE9
            // gives 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string DecodePlaylistText(std::string_view bytes, bool latin1Allowed) {
    // Text after a byte-order mark is returned without being checked as UTF-8.
    if (bytes.substr(0, kBom.size()) == kBom) return std::string(bytes.substr(kBom.size()));
    // When Latin-1 is not allowed, invalid bytes pass through unchanged; an empty input gives an
    // empty string.
    if (!latin1Allowed || IsValidUtf8(bytes)) return std::string(bytes);
    return Latin1ToUtf8(bytes);
}

std::vector<std::string_view> NonBlankLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        // A CR LF pair ends the line at the CR; the LF then starts an empty line, which is dropped
        // below.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
        // The views point into `text`, which must outlive the vector.
        if (!line.empty()) lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

int ParseInt(std::string_view text, int fallback) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12" gives 12, but "12a", " 12", "+12", an empty text or a
    // value beyond int give `fallback`.
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace playlist::formats
