/*
 * Writes the given entries into a new zip archive through minizip. Each entry is opened, written
 * and closed in turn. The archive is closed even after an entry fails, and the result is false if
 * any step failed.
 */
#include "themes/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

namespace themes {

namespace {

bool WriteEntry(zipFile zip, const ZipEntry& entry) {
    zip_fileinfo info{};
    info.tmz_date = {0, 0, 12, 1, 0, 2026};  // 2026-01-01 12:00
    // A method of 0 stores the bytes as they are, with level 0 to match; compressed entries use
    // the strongest deflate level.
    int method = entry.compressed ? Z_DEFLATED : 0;
    int level = entry.compressed ? Z_BEST_COMPRESSION : 0;
    if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              method, level, 0) != ZIP_OK)
        return false;
    // An empty entry skips the write call but is still opened and closed, so it appears in the
    // archive with no data.
    bool ok = entry.bytes.empty() ||
              zipWriteInFileInZip(zip, entry.bytes.data(),
                                  static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
    // The entry is closed even when its write failed; the result is false if either step failed.
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    // After the first failed entry, `ok &&` short-circuits, so the entries after it are not
    // written; zipClose still runs.
    for (const ZipEntry& entry : entries) ok = ok && WriteEntry(zip, entry);
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace themes
