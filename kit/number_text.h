// Numbers as text in files and cells. They always use "." as the decimal point, whatever
// locale the user runs the program in, so a file written under one locale reads back the
// same under another.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// `value` with `decimals` digits after the point ("%.*f" in the C locale).
std::string FormatFixed(double value, int decimals);

// The C library's decimal conversion in the C locale: the longest valid leading part of
// `text` after white space (decimal or hexadecimal, "inf", "nan"); 0 when there is none.
double ParseDouble(std::string_view text);

// A count with its thousands set off by commas ("10,012"), as the program's texts write
// them whatever the locale.
std::string GroupThousands(long long value);

}  // namespace kit
