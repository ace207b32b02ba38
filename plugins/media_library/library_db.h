// The library's SQLite database: opening it (a damaged or foreign file is moved aside and a
// new one made), the schema and its versions, and the statements the scan and the readers
// use. One Database per connection; a connection is used by one thread at a time.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "track_row.h"

namespace media_library {

// The schema this build writes; older databases are migrated forward step by step.
inline constexpr int kSchemaVersion = 2;

class Database {
  public:
    // The database at `path`, created when missing. A file that is not an SQLite database, a
    // database of another program, one of a newer schema or one that fails its check is
    // renamed (`path` + ".damaged-N", its journal files alongside) and a new one made;
    // `problem` then says so. Null when no database can be made at all (`problem` says why).
    // `check` runs SQLite's quick check too, which reads the whole file.
    static std::unique_ptr<Database> Open(const std::string& path, bool check,
                                          std::string& problem);
    // Another connection to a database Open has made, for reading.
    static std::unique_ptr<Database> OpenReader(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }

    bool begin();
    bool commit();
    void rollback();

    // Writes (inside a transaction the caller began). A row replaces the file's image
    // tracks with its own.
    bool put(const TrackRow& row);
    bool drop(const std::string& path);
    bool setFolders(const std::vector<std::string>& folders);

    std::vector<std::string> folders();
    // Path and stamp of every row from `from` (inclusive) up to `to` (exclusive; "" = no
    // end), in byte order of the paths. False when the database cannot be read.
    bool forEachStamp(const std::string& from, const std::string& to,
                      const std::function<void(const std::string&, const FileStamp&)>& visit);
    // The accepted rows as the plugin interface hands them out, a file with image tracks as
    // those tracks; `path` null = all of them. Tracks are counted; -1 when the database
    // cannot be read.
    int64_t visitTracks(const char* path, quorvel::LibraryTrackVisitor visit, void* context);

    // The SQLite error code of the last failure (SQLITE_CORRUPT, ...), 0 when none.
    int lastError() const { return lastError_; }

  private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3_stmt* prepared(int which, const char* sql);
    bool fail(int code);
    bool dropImageTracks(const std::string& path);
    bool putImageTracks(const TrackRow& row);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[10] = {};
    int lastError_ = 0;
};

// True for SQLite's codes that mean the file itself is damaged.
bool IsDamage(int code);

// Renames the database and its journal files out of the way; the new name, "" when even
// that failed.
std::string MoveAside(const std::string& path);

}  // namespace media_library
