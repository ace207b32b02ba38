// A pack of named resources read into memory: a map from entry name to entry bytes, kept
// sorted by name. Names compare byte by byte (as unsigned characters), case-sensitively,
// and the full name inside the pack, folder part included, is the key.
//
// Threads: one thread at a time; the program reads its pack on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skin {

using EntryBytes = std::vector<uint8_t>;

class ResourcePack {
  public:
    ResourcePack() = default;
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;
    virtual ~ResourcePack() = default;

    // Reads every entry of the pack at `path`; true when all were read. Entries read
    // before a failure stay in the map until Clear.
    virtual bool Load(const std::string& path) = 0;
    // Empties the map and forgets the path.
    virtual void Clear() = 0;
    // The path given to the last Load, or "" when none.
    virtual std::string GetPath() const = 0;
    // True when a path is stored and the map holds at least one entry.
    virtual bool IsLoaded() const = 0;

    // The bytes stored under exactly `name`, or null. Valid until the map changes.
    const EntryBytes* Find(const std::string& name) const;
    size_t EntryCount() const { return entries_.size(); }

  protected:
    // Stores `bytes` under `name`; an entry already under that name is replaced.
    void Insert(const std::string& name, EntryBytes bytes);
    void ClearEntries();

  private:
    std::vector<std::pair<std::string, EntryBytes>> entries_;  // sorted by name
};

}  // namespace skin
