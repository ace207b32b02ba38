// The theme pack: the zip archive of PNG images the transport strip is drawn from, read
// whole into memory once while the main window is created.
//
// Threads: user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "skin/resource_pack.h"

namespace skin {

// Where the archive lives, below the program folder.
inline constexpr char kThemeArchive[] = "themes/mask.quorvel_theme";

// Entries are read whole, so a damaged header could ask for any amount of memory: an entry
// or a pack above these sizes counts as damaged (skin images are a few kilobytes each).
inline constexpr uint64_t kMaxThemeEntryBytes = 32ull << 20;
inline constexpr uint64_t kMaxThemePackBytes = 128ull << 20;

class ThemePack : public ResourcePack {
  public:
    // Reads every file entry of the zip archive at `path` (see ResourcePack::Load). False
    // when the path is no regular file, is no zip archive, or an entry cannot be listed,
    // opened or decompressed. An entry whose name ends in "\" is a folder and skipped. An
    // entry's stored size is taken as it stands: fewer bytes in the archive leave zeros at
    // the end of its buffer, and a failed checksum is not looked at.
    bool Load(const std::string& path) override;
    void Clear() override;
    std::string GetPath() const override { return path_; }
    bool IsLoaded() const override { return !path_.empty() && EntryCount() > 0; }

  private:
    std::string path_;
};

}  // namespace skin
