// The line tokenizer on arbitrary lines: no crash, and an invalid line has no tokens.
#include <cstdlib>
#include <string_view>

#include "kit/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    kit::LineTokens tokens;
    const bool valid = tokens.Parse(line);
    if (!valid && tokens.count() != 0) std::abort();
    size_t total = 0;
    for (size_t i = 0; i <= tokens.count(); ++i) total += tokens.token(i).size();
    if (total > size) std::abort();
    for (const std::string& t : tokens.tokens()) (void)kit::IsCommentToken(t);
    return 0;
}
