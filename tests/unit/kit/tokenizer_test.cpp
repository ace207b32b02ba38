#include "kit/tokenizer.h"

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<std::string>;

TEST(Tokenizer, SplitsLinesByTheSharedLineSyntax) {
    struct Case {
        const char* line;
        bool valid;
        Tokens expected;
    } cases[] = {
        {"", true, {}},
        {" \t ", true, {}},
        {"  a\tbb   c  ", true, {"a", "bb", "c"}},
        {"\"two words\" 'single q' `back q`", true, {"two words", "single q", "back q"}},
        {"\"it's\" 'say \"hi\"' `a\"b'c`", true, {"it's", "say \"hi\"", "a\"b'c"}},
        {"\"a\"b", true, {"a", "b"}},             // a token starts right after a closing quote
        {"'a''b'\"\"", true, {"a", "b", ""}},     // adjacent quoted tokens, one empty
        {"ab\"cd\" e", true, {"ab\"cd\"", "e"}},  // quotes inside an unquoted token
        {"a # b c", true, {"a"}},
        {"a ;b c", true, {"a"}},
        {"#all comment", true, {}},
        {"a#b ;", true, {"a#b"}},  // only a token that starts with # or ; is a comment
        {"\"#not\" x", true, {"#not", "x"}},
        {"\"x\"#c", true, {"x"}},     // a comment may follow a closing quote directly
        {"a \"unclosed", false, {}},  // an unclosed quote voids the whole line
        {"'a' `b", false, {}},
        {"x \"y z\"\tw", true, {"x", "y z", "w"}},
        {"caf\xC3\xA9 \"\xE2\x99\xAA song\"", true, {"caf\xC3\xA9", "\xE2\x99\xAA song"}},
    };
    for (const Case& c : cases) {
        Tokens tokens = {"stale"};
        EXPECT_EQ(kit::TokenizeLine(c.line, tokens), c.valid) << c.line;
        EXPECT_EQ(tokens, c.expected) << c.line;
    }
}

TEST(Tokenizer, MissingTokenReadsAsEmptyText) {
    kit::LineTokens line;
    ASSERT_TRUE(line.Parse("<PLAYLIST_ITEM 3"));
    EXPECT_EQ(line.count(), 2u);
    EXPECT_EQ(line.token(1), "3");
    EXPECT_EQ(line.token(7), "");
    EXPECT_FALSE(line.Parse("x 'open"));
    EXPECT_EQ(line.count(), 0u);
}

}  // namespace
