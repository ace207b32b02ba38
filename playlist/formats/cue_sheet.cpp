#include "playlist/formats/cue_sheet.h"

namespace playlist::formats {

std::optional<CueSheet> ParseCueSheet(std::string_view, const std::string&, std::string* error) {
    if (error) *error = "cue sheets are not read yet";
    return std::nullopt;
}

std::optional<CueSheet> ReadCueFile(const std::string&, std::string* error) {
    if (error) *error = "cue sheets are not read yet";
    return std::nullopt;
}

std::optional<CueSheet> ReadEmbeddedCueSheet(const std::string&) {
    return std::nullopt;
}

}  // namespace playlist::formats
