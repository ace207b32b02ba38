// Which of the scanned rows form one album: the same album tag in the same folder. A row
// without an album tag is an album of its own, so its album gain is its track gain.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace replaygain {

struct ScanItem {
    std::string path;
    std::string album;  // the album tag, "" when none
};

// The items' indices grouped by album, groups in the order their first item comes, items
// in their own order. A path listed twice is kept once (its first row).
std::vector<std::vector<size_t>> GroupAlbums(const std::vector<ScanItem>& items);

}  // namespace replaygain
