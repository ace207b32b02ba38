// The text chunks of an AIFF file (name, author, annotation), which many writers put where
// others write an ID3 chunk; TagLib reads only the latter.
#pragma once

#include <cstdint>
#include <string>

#include "file_window.h"

namespace tags {

struct AiffText {
    std::string name, author, annotation;  // as stored, trailing NULs removed; may be empty
};

// The first NAME, AUTH and ANNO chunks of the AIFF file whose FORM header starts at
// `offset`. Walks a bounded number of chunk headers and reads a bounded amount of each text.
AiffText ReadAiffText(FileWindow& file, uint64_t offset);

}  // namespace tags
