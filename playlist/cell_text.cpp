#include "playlist/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "kit/file_title.h"
#include "kit/number_text.h"
#include "quorvel_plugin.h"

namespace playlist {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    char text[kMaxFormattedBytes + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A number with "." as its point whatever the locale, at most as long as a formatted cell.
std::string FormatDecimal(double value, int decimals) {
    std::string text = kit::FormatFixed(value, decimals);
    if (text.size() > kMaxFormattedBytes - 3) text.resize(kMaxFormattedBytes - 3);
    return text;
}

}  // namespace

std::string FormatLength(double seconds) {
    if (!(std::isfinite(seconds) && seconds > 0)) return "0:00";
    // Truncated toward zero; values beyond the int range are cut to it.
    double whole = std::trunc(seconds);
    long long t = whole >= 2147483647.0 ? 2147483647LL : static_cast<long long>(whole);
    return Format("%01lld:%02lld", t / 60, t % 60);
}

std::string FormatOptionalNumber(int32_t value) {
    return value == 0 ? std::string() : Format("%d", value);
}

std::string FormatBitrate(int32_t kbps) {
    return Format("%d kbit/s", kbps);
}

std::string FormatSampleRate(double hertz) {
    return FormatDecimal(hertz, 0) + " Hz";
}

std::string FormatFileSize(int64_t bytes) {
    return FormatDecimal(static_cast<double>(bytes) * (1.0 / 1024) * (1.0 / 1024), 2) + " MB";
}

std::string FormatRowNumber(int row) {
    // Once for every row a playlist loads: no printf.
    char text[16];
    const auto [end, error] = std::to_chars(text, text + sizeof text, int64_t{row} + 1);
    return error == std::errc() ? std::string(text, end) : std::string();
}

CellTexts CellsFromTags(quorvel::TagReader& tags, int row) {
    // The getters are called in the order of the reader's interface.
    CellTexts cells;
    cells[0] = tags.type();
    cells[2] = tags.title();
    cells[3] = tags.artist();
    cells[4] = tags.album();
    cells[6] = tags.genre();
    cells[7] = FormatOptionalNumber(tags.trackNumber());
    cells[8] = FormatOptionalNumber(tags.year());
    cells[17] = tags.comment();
    cells[9] = FormatBitrate(tags.bitrate());
    cells[11] = FormatSampleRate(tags.sampleRate());
    cells[10] = Format("%d", tags.channels());
    cells[5] = FormatLength(tags.length());
    cells[14] = FormatFileSize(tags.fileSize());
    cells[12] = tags.fileName();
    cells[16] = tags.filePath();
    cells[13] = tags.fileExtension();
    cells[15] = tags.sha1();
    cells[1] = FormatRowNumber(row);
    // An untagged file goes by its name, so that the list, sorting, find and the saved
    // playlist all show the same title.
    if (cells[2].empty()) cells[2] = kit::FileTitle(cells[12].empty() ? cells[16] : cells[12]);
    return cells;
}

}  // namespace playlist
