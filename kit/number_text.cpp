#include "kit/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>

namespace kit {

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    // Large enough for any double in fixed notation with the digits asked for.
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                decimals < 0 ? 0 : decimals);
    if (result.ec != std::errc()) return std::isnan(value) ? "nan" : "0";
    return std::string(text, result.ptr);
}

double ParseDouble(std::string_view text) {
    std::string copy(text);  // strtod needs a terminated text
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

std::string GroupThousands(long long value) {
    std::string digits = std::to_string(value);
    const size_t first = digits[0] == '-' ? 1 : 0;
    for (size_t at = digits.size(); at > first + 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

}  // namespace kit
