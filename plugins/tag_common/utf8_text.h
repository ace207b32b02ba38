// Text the host shows must be valid UTF-8 whatever a tag or a file name holds.
#pragma once

#include <string>

namespace tags {

// `text` with every byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF included) replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

}  // namespace tags
