/*
 * Splits a line into tokens through one scanning template, which both TokenizeLine overloads feed
 * with a different sink: one copies each token into a string, the other keeps a view into the
 * line. LineTokens stores copied tokens.
 */
#include "kit/tokenizer.h"

namespace kit {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsQuote(char c) {
    return c == '"' || c == '\'' || c == '`';
}
}  // namespace

bool IsCommentToken(std::string_view token) {
    return !token.empty() && (token.front() == '#' || token.front() == ';');
}

namespace {

// Calls `add` with each token of `line` in order; false for a quoted token without its
// closing quote (tokens already added stay).
template <typename Add>
bool ForEachToken(std::string_view line, Add add) {
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        if (IsQuote(line[i])) {
            // The search looks only for the same quote character, so a double-quoted token may
            // hold an apostrophe, and "" gives an empty token.
            size_t close = line.find(line[i], i + 1);
            if (close == std::string_view::npos) return false;
            add(line.substr(i + 1, close - i - 1));
            // Scanning resumes right after the closing quote, so "ab"cd gives ab and then cd.
            i = close + 1;
            continue;
        }
        // The comment test applies only where a token starts: in a#b the "#" stays inside the
        // token.
        if (IsCommentToken(line.substr(i))) break;
        size_t end = i;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        add(line.substr(i, end - i));
        i = end;
    }
    return true;
}

}  // namespace

bool TokenizeLine(std::string_view line, std::vector<std::string>& tokens) {
    tokens.clear();
    if (ForEachToken(line, [&](std::string_view token) { tokens.emplace_back(token); }))
        return true;
    // Cleared again to drop the tokens added before the unclosed quote was found.
    tokens.clear();
    return false;
}

bool TokenizeLine(std::string_view line, std::vector<std::string_view>& tokens) {
    tokens.clear();
    if (ForEachToken(line, [&](std::string_view token) { tokens.push_back(token); })) return true;
    tokens.clear();
    return false;
}

const std::string& LineTokens::token(size_t index) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string empty;
    return index < tokens_.size() ? tokens_[index] : empty;
}

}  // namespace kit
