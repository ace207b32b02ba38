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

bool TokenizeLine(std::string_view line, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        if (IsQuote(line[i])) {
            size_t close = line.find(line[i], i + 1);
            if (close == std::string_view::npos) {
                tokens.clear();
                return false;
            }
            tokens.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (IsCommentToken(line.substr(i))) break;
        size_t end = i;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        tokens.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

const std::string& LineTokens::token(size_t index) const {
    static const std::string empty;
    return index < tokens_.size() ? tokens_[index] : empty;
}

}  // namespace kit
