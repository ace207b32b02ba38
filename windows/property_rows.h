// The block of key/value rows the properties window shows for one track.
//
// Threads: any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvel {
class TagReader;
}

namespace windows {

using PropertyRow = std::pair<std::string, std::string>;  // key, value

// The 16 rows for the file `reader` read, from "Filename" to "File path". Numbers are
// written with "." whatever the locale.
std::vector<PropertyRow> PropertyRows(quorvel::TagReader& reader);

// "m:ss" of a length in seconds, truncated to whole seconds; "0:00" when not above 0.
std::string LengthText(double seconds);

}  // namespace windows
