// Text helpers shared by the line-based formats (M3U, PLS): decoding to UTF-8 and splitting
// into lines whatever their ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace playlist::formats {

bool IsValidUtf8(std::string_view text);
// Each byte read as the Latin-1 character of that number.
std::string Latin1ToUtf8(std::string_view text);

// The text as UTF-8 without a byte-order mark. A text with a UTF-8 byte-order mark, or that
// is valid UTF-8, is taken as it is; otherwise it is Latin-1 when `latin1Allowed` (an .m3u or
// .pls: older programs wrote them in the system's 8-bit code page) and kept as bytes when
// not (an .m3u8 is UTF-8 by definition).
std::string DecodePlaylistText(std::string_view bytes, bool latin1Allowed);

// The lines of `text`, split at LF, CR LF or a lone CR, each trimmed of spaces and tabs at
// both ends; blank lines are left out.
std::vector<std::string_view> NonBlankLines(std::string_view text);

// `text` with CR, LF and other control characters replaced by spaces, so that it stays on
// its line.
std::string OneLine(std::string_view text);

// The decimal number `text` holds whole (an optional minus sign, digits), or `fallback`.
int ParseInt(std::string_view text, int fallback);

}  // namespace playlist::formats
