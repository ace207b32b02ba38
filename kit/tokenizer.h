// The line syntax shared by the playlist file and the command line: tokens separated by
// spaces and tabs; a token opened by a double quote, an apostrophe or a backquote runs to
// the next occurrence of the same character (no escapes, the quotes are not part of the
// token, and the next token may start right after the closing quote); an unquoted token
// starting with "#" or ";" is a comment that ends the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Replaces `tokens` with the tokens of `line`. A quoted token without its closing quote
// makes the whole line invalid: the result is false and `tokens` is empty.
bool TokenizeLine(std::string_view line, std::vector<std::string>& tokens);
// The same without copying: the tokens are views into `line`, valid as long as it is.
// `tokens` keeps its capacity, so a reader of many lines allocates once.
bool TokenizeLine(std::string_view line, std::vector<std::string_view>& tokens);

// True when `token` would start a comment at a token position ("#..." or ";...").
bool IsCommentToken(std::string_view token);

// One tokenized line; a token index past the end reads as the empty text.
class LineTokens {
  public:
    // False for an invalid line (then there are no tokens).
    bool Parse(std::string_view line) { return TokenizeLine(line, tokens_); }
    size_t count() const { return tokens_.size(); }
    const std::string& token(size_t index) const;
    const std::vector<std::string>& tokens() const { return tokens_; }

  private:
    std::vector<std::string> tokens_;
};

}  // namespace kit
