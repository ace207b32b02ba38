/*
 * Keeps the entries in one vector sorted by name and looks names up by binary search. Insert
 * searches the same position, so it either overwrites an equal name or inserts there, which keeps
 * the order and the names unique.
 */
#include "skin/resource_pack.h"

#include <algorithm>

namespace skin {

namespace {

// std::string compares through char_traits<char>, which orders bytes as unsigned chars.
auto EntryBefore = [](const std::pair<std::string, EntryBytes>& entry, const std::string& name) {
    return entry.first < name;
};

}  // namespace

const EntryBytes* ResourcePack::Find(const std::string& name) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name, EntryBefore);
    // lower_bound gives the first name not less than `name`, and only an equal one matches:
    // "a.png" among "a.png2" lands on "a.png2" and yields null.
    if (it == entries_.end() || it->first != name) return nullptr;
    return &it->second;
}

void ResourcePack::Insert(const std::string& name, EntryBytes bytes) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name, EntryBefore);
    if (it != entries_.end() && it->first == name) {
        it->second = std::move(bytes);
        return;
    }
    entries_.emplace(it, name, std::move(bytes));
}

void ResourcePack::ClearEntries() {
    entries_.clear();
    entries_.shrink_to_fit();
}

}  // namespace skin
