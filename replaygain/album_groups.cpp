/*
 * Groups rows in one ordered pass: a set drops repeated paths, a map from folder and album tag to
 * group index gathers tagged rows, and each untagged row gets a group of its own.
 */
#include "replaygain/album_groups.h"

#include <map>
#include <set>

namespace replaygain {
namespace {

std::string FolderOf(const std::string& path) {
    // A path without a separator has folder "", so such tagged rows group by their tag alone.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

std::vector<std::vector<size_t>> GroupAlbums(const std::vector<ScanItem>& items) {
    std::vector<std::vector<size_t>> groups;
    std::map<std::pair<std::string, std::string>, size_t> albumGroup;
    std::set<std::string> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        const ScanItem& item = items[i];
        if (!seen.insert(item.path).second) continue;
        if (item.album.empty()) {
            groups.push_back({});
            groups.back().push_back(i);
            continue;
        }
        const auto [it, added] =
            albumGroup.try_emplace({FolderOf(item.path), item.album}, groups.size());
        if (added) groups.push_back({});
        groups[it->second].push_back(i);
    }
    return groups;
}

}  // namespace replaygain
