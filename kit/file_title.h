// The name a track goes by when its tags give it no title.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// The file name of `path` without its folder and its extension: "/music/02 Intro.flac"
// gives "02 Intro". A name that is all extension (".flac") is kept whole, and anything from
// a NUL byte on (the bounds of a play address) is no part of the name. Either "/" or "\"
// ends a folder, as in the tag readers' file names.
std::string FileTitle(std::string_view path);

}  // namespace kit
