/*
 * Builds the rows the properties window shows from a tag reader: null strings become empty text, a
 * zero track number or year becomes an empty cell, and the length becomes "m:ss". Two marker rows,
 * whose key and value are the same text, open the metadata block and the general block.
 */
#include "windows/property_rows.h"

#include <quorvel_plugin.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "kit/number_text.h"

namespace windows {

namespace {

std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

std::string NumberOrEmpty(int32_t value) {
    return value == 0 ? std::string() : std::to_string(value);
}

constexpr char kMetadata[] = "## METADATA ##";
constexpr char kGeneral[] = "## GENERAL ##";

}  // namespace

std::string LengthText(double seconds) {
    // Also refuses NaN; lengths beyond an int's minutes are no real track.
    if (!(seconds > 0) || seconds > std::numeric_limits<int32_t>::max()) return "0:00";
    const long long whole = static_cast<long long>(seconds);
    char text[32];
    // Example: 125.9 seconds truncates to 125, which gives 2 minutes and 5 seconds, so the text is
    // "2:05".
    std::snprintf(text, sizeof text, "%01lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::vector<PropertyRow> PropertyRows(quorvel::TagReader& reader) {
    // A NaN or infinite rate is shown as "0 Hz" rather than passed to the formatter.
    const double rate = reader.sampleRate();
    // Bytes are divided by 1024 twice, so 5,242,880 bytes shows as "5.00 MB".
    const double megabytes = static_cast<double>(reader.fileSize()) / 1024.0 / 1024.0;
    return {
        {"Filename", Text(reader.fileName())},
        {kMetadata, kMetadata},
        {"Title", Text(reader.title())},
        {"Artist", Text(reader.artist())},
        {"Album", Text(reader.album())},
        {"Genre", Text(reader.genre())},
        {"Track #", NumberOrEmpty(reader.trackNumber())},
        {"Year", NumberOrEmpty(reader.year())},
        {"Comment", Text(reader.comment())},
        {kGeneral, kGeneral},
        {"Bitrate", std::to_string(reader.bitrate()) + " kbit/s"},
        {"Samplerate", kit::FormatFixed(std::isfinite(rate) ? rate : 0.0, 0) + " Hz"},
        {"Channels", std::to_string(reader.channels())},
        {"Length", LengthText(reader.length())},
        {"File size", kit::FormatFixed(megabytes, 2) + " MB"},
        {"File path", Text(reader.filePath())},
    };
}

}  // namespace windows
