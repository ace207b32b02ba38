#include "skin/theme_pack.h"

#include <minizip/unzip.h>

#include <cstring>
#include <filesystem>

namespace skin {

namespace {

// Entry names are read into a buffer of this size; longer names are cut to one byte less.
constexpr size_t kNameBuffer = 2048;

// Closes the archive on every way out of Load.
class OpenArchive {
  public:
    explicit OpenArchive(const std::string& path) : zip_(unzOpen64(path.c_str())) {}
    ~OpenArchive() {
        if (zip_) unzClose(zip_);
    }
    unzFile get() const { return zip_; }

  private:
    unzFile zip_;
};

}  // namespace

bool ThemePack::Load(const std::string& path) {
    path_ = path;
    // A pipe or a device would block the start; only a regular file is an archive.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    OpenArchive archive(path);
    unzFile zip = archive.get();
    if (!zip) return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return false;

    uint64_t total = 0;
    if (global.number_entry > 0 && unzGoToFirstFile(zip) != UNZ_OK) return false;
    for (ZPOS64_T i = 0; i < global.number_entry;) {
        unz_file_info64 info{};
        char name[kNameBuffer] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, kNameBuffer - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return false;
        size_t length = std::strlen(name);
        if (length == 0 || name[length - 1] != '\\') {
            // The low 32 bits of the stored size, as the archive's reader takes it.
            uint64_t size = static_cast<uint32_t>(info.uncompressed_size);
            total += size;
            if (size > kMaxThemeEntryBytes || total > kMaxThemePackBytes) return false;
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                unzCloseCurrentFile(zip);
                return false;
            }
            EntryBytes bytes(size);
            int read =
                size ? unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(size)) : 0;
            if (read < 0) {
                unzCloseCurrentFile(zip);
                return false;
            }
            Insert(name, std::move(bytes));
            unzCloseCurrentFile(zip);  // its checksum verdict is not used
        }
        ++i;
        if (i < global.number_entry && unzGoToNextFile(zip) != UNZ_OK) return false;
    }
    return true;
}

void ThemePack::Clear() {
    ClearEntries();
    path_.clear();
}

}  // namespace skin
