/*
 * Keeps the library in SQLite. The tracks table holds each file's stamp and tags by path, the
 * folders table holds the folder list, and image_tracks holds the tracks inside CD images.
 * Database::Open checks the header, application id and schema version, then creates or migrates
 * the schema. A foreign, newer or damaged file is moved aside, and Open tries once more with a
 * fresh one. The other methods reuse persistent prepared statements, one slot each, and fail
 * records the last SQLite error. visitTracks joins tracks with image_tracks, so an image gives one
 * row per track and a plain file gives one row.
 */
#include "library_db.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace media_library {
namespace {

// "QRVL": marks the file as this program's library, so another program's SQLite file in
// the settings folder is never taken for ours.
constexpr int kApplicationId = 0x5152564C;

// The first schema version. Creation builds it together with kCreateImageTracks, while version 1
// files gain image_tracks through kMigrations. WITHOUT ROWID clusters the rows by their path key.
const char* const kCreateSchema = R"(
CREATE TABLE tracks(
  path TEXT PRIMARY KEY NOT NULL,
  accepted INTEGER NOT NULL,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  changed INTEGER NOT NULL,
  type TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  artist TEXT NOT NULL DEFAULT '',
  album TEXT NOT NULL DEFAULT '',
  album_artist TEXT NOT NULL DEFAULT '',
  genre TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  file_name TEXT NOT NULL DEFAULT '',
  file_extension TEXT NOT NULL DEFAULT '',
  sha1 TEXT NOT NULL DEFAULT '',
  track_number INTEGER NOT NULL DEFAULT 0,
  year INTEGER NOT NULL DEFAULT 0,
  bitrate INTEGER NOT NULL DEFAULT 0,
  channels INTEGER NOT NULL DEFAULT 0,
  sample_rate REAL NOT NULL DEFAULT 0,
  length REAL NOT NULL DEFAULT 0) WITHOUT ROWID;
CREATE TABLE folders(path TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;
)";

// The tracks of CD images: a file with rows here is shown as these tracks.
const char* const kCreateImageTracks = R"(
CREATE TABLE image_tracks(
  path TEXT NOT NULL,
  start_ns INTEGER NOT NULL,
  end_ns INTEGER NOT NULL,
  number INTEGER NOT NULL,
  year INTEGER NOT NULL,
  length REAL NOT NULL,
  title TEXT NOT NULL,
  artist TEXT NOT NULL,
  album TEXT NOT NULL,
  genre TEXT NOT NULL,
  PRIMARY KEY(path, start_ns, end_ns)) WITHOUT ROWID;
)";

// Each step takes the schema from version i + 1 to i + 2. Steps are only ever added: a
// database is never dropped to change its layout.
const std::string kMigrations[] = {
    // 1 -> 2: images with sheets. Files that may hold a sheet of their own are read again
    // at the next scan; sheets beside images are new files to it and have their folder read.
    std::string(kCreateImageTracks) +
        "UPDATE tracks SET changed = -1 WHERE accepted = 1 AND (path LIKE '%.flac' OR "
        "path LIKE '%.wv' OR path LIKE '%.ape' OR path LIKE '%.tta');",
};

// Slots of statements_; prepared fills each slot on first use and keeps it.
enum Statement {
    kPut, kDrop, kStamps, kStampsTo, kAll, kOne, kFolders, kAddFolder, kDropImage, kPutImage,
    kStatementCount
};

// Every accepted file, with its image tracks when it has some (one result row each).
const char* const kVisitColumns =
    "t.path, t.type, t.title, t.artist, t.album, t.album_artist, t.genre, t.comment, "
    "t.file_name, t.file_extension, t.sha1, t.track_number, t.year, t.bitrate, t.channels, "
    "t.sample_rate, t.length, t.size, t.modified, i.start_ns, i.end_ns, i.number, i.year, "
    "i.length, i.title, i.artist, i.album, i.genre "
    "FROM tracks t LEFT JOIN image_tracks i ON i.path = t.path";

// Database::statements_ holds one slot per statement.
static_assert(kStatementCount == 10);

// Runs any number of statements; on failure the error stays on the connection for sqlite3_errcode.
bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// An integer a one-row query gives, or `error` when it fails.
int64_t QueryInt(sqlite3* db, const char* sql, int64_t error) {
    sqlite3_stmt* statement = nullptr;
    int64_t value = error;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // Only the first column of the first row is read.
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

// Returns an empty string both when the query fails and when the value is NULL.
std::string QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text) value = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return value;
}

// Anything but an empty file or SQLite's own header is not a database at all.
bool LooksLikeSqlite(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // missing: SQLite makes it
    char header[16] = {};
    in.read(header, sizeof header);
    // An empty file is accepted too, as SQLite treats a zero-length file as a new database.
    if (in.gcount() == 0) return true;
    // The 16 compared bytes include the literal's terminating NUL, matching SQLite's 16-byte
    // header; a shorter file fails.
    return in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// With SQLITE_OPEN_NOMUTEX the connection does no locking of its own, so each connection must be
// used by one thread at a time. A failed open can still allocate a handle, which is why it is
// closed. The 10 s busy timeout lets reader and writer wait for each other's locks. Extended codes
// are off, so results compare with the primary codes.
sqlite3* Connect(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 0);
    return db;
}

// Open gives up on kUnavailable and leaves the file in place; the other failures make it move the
// file aside.
enum class Verdict { kUsable, kForeign, kNewer, kDamaged, kUnavailable };

// Brings the schema to kSchemaVersion, or tells why this file cannot be the library.
Verdict Prepare(sqlite3* db, bool check) {
    const int64_t objects = QueryInt(db, "SELECT count(*) FROM sqlite_master", -1);
    // A failure to even count the schema objects separates damage, which gets the file moved, from
    // other errors such as a locked file.
    if (objects < 0) return IsDamage(sqlite3_errcode(db)) ? Verdict::kDamaged : Verdict::kUnavailable;
    const int64_t version = QueryInt(db, "PRAGMA user_version", -1);
    const int64_t application = QueryInt(db, "PRAGMA application_id", -1);
    // Nothing is changed in a file before it is known to be ours (or empty).
    const bool ours = application == kApplicationId && version >= 1;
    // An empty file, with no objects and version 0, goes on to creation. Anything else must carry
    // our id and a version of at least 1. A version above kSchemaVersion is left untouched.
    if (objects != 0 || version != 0) {
        if (!ours) return Verdict::kForeign;
        if (version > kSchemaVersion) return Verdict::kNewer;
    }
    // WAL lets the reader connection read while the writer writes. If the mode cannot be set, the
    // file counts as unavailable, not damaged. In WAL mode, NORMAL sync keeps the file consistent
    // but may lose the last commits on power loss.
    if (QueryText(db, "PRAGMA journal_mode=WAL") != "wal") return Verdict::kUnavailable;
    Exec(db, "PRAGMA synchronous=NORMAL");
    if (objects == 0 && version == 0) {
        // Creation is a single transaction, so a failure leaves the file empty, and the next open
        // tries again.
        const std::string create = std::string("BEGIN;") + kCreateSchema + kCreateImageTracks +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                   ";COMMIT;";
        if (!Exec(db, create.c_str())) {
            Exec(db, "ROLLBACK");
            return Verdict::kUnavailable;
        }
        return Verdict::kUsable;
    }
    // Version v runs kMigrations[v - 1]: a file at version 1 runs kMigrations[0] and is set to 2.
    // Each step commits on its own, so a failed step leaves the file at the last finished version.
    for (int64_t v = version; v < kSchemaVersion; ++v) {
        const std::string step = "BEGIN;" + kMigrations[v - 1] +
                                 ";PRAGMA user_version=" + std::to_string(v + 1) + ";COMMIT;";
        if (!Exec(db, step.c_str())) {
            Exec(db, "ROLLBACK");
            return Verdict::kUnavailable;
        }
    }
    sqlite3_stmt* probe = nullptr;
    // Preparing and stepping one row that uses every column read elsewhere finds a schema that
    // lacks one. A prepare failure counts as damage, because the file claims a version it does not
    // match.
    const std::string sql =
        std::string("SELECT t.accepted, t.changed, ") + kVisitColumns + " LIMIT 1";
    const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &probe, nullptr);
    const int stepped = prepared == SQLITE_OK ? sqlite3_step(probe) : prepared;
    sqlite3_finalize(probe);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        return IsDamage(stepped) || prepared != SQLITE_OK ? Verdict::kDamaged : Verdict::kUnavailable;
    // quick_check reads the whole file, so it runs only when asked.
    if (check && QueryText(db, "PRAGMA quick_check(1)") != "ok") return Verdict::kDamaged;
    return Verdict::kUsable;
}

// Open calls this only for kForeign, kNewer and kDamaged.
std::string Describe(Verdict verdict) {
    switch (verdict) {
        case Verdict::kForeign: return "belongs to another program";
        case Verdict::kNewer: return "was written by a newer version of the program";
        default: return "is damaged";
    }
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    // SQLITE_STATIC means SQLite does not copy the text, so the string must outlive every step
    // that uses this binding.
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Runs a write statement once and readies it for the next; SQLite's result code.
int StepOnce(sqlite3_stmt* s) {
    // Resetting right after the step means the statement holds no lock between calls; the bindings
    // stay until prepared clears them.
    const int done = sqlite3_step(s);
    sqlite3_reset(s);
    return done;
}

const char* ColumnText(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    // A NULL column, such as an image column of a plain file, gives an empty string, not a null
    // pointer.
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The track a row of kVisitColumns holds; its texts live until the statement steps on.
quorvel::LibraryTrack TrackAt(sqlite3_stmt* s) {
    // Zero-initialised, so imageTrack, startNs and endNs stay 0 for a plain file.
    quorvel::LibraryTrack track{};
    track.path = ColumnText(s, 0);
    track.type = ColumnText(s, 1);
    track.title = ColumnText(s, 2);
    track.artist = ColumnText(s, 3);
    track.album = ColumnText(s, 4);
    track.albumArtist = ColumnText(s, 5);
    track.genre = ColumnText(s, 6);
    track.comment = ColumnText(s, 7);
    track.fileName = ColumnText(s, 8);
    track.fileExtension = ColumnText(s, 9);
    track.sha1 = ColumnText(s, 10);
    track.trackNumber = sqlite3_column_int(s, 11);
    track.year = sqlite3_column_int(s, 12);
    track.bitrate = sqlite3_column_int(s, 13);
    track.channels = sqlite3_column_int(s, 14);
    track.sampleRate = sqlite3_column_double(s, 15);
    track.length = sqlite3_column_double(s, 16);
    track.fileSize = sqlite3_column_int64(s, 17);
    track.modified = sqlite3_column_int64(s, 18);
    // Column 19 is NULL when the LEFT JOIN found no image row, which means a plain file.
    if (sqlite3_column_type(s, 19) == SQLITE_NULL) return track;
    // A track of an image: its own texts, number, year and length; the image's the rest.
    track.imageTrack = 1;
    track.startNs = sqlite3_column_int64(s, 19);
    track.endNs = sqlite3_column_int64(s, 20);
    track.trackNumber = sqlite3_column_int(s, 21);
    track.year = sqlite3_column_int(s, 22);
    track.length = sqlite3_column_double(s, 23);
    track.title = ColumnText(s, 24);
    track.artist = ColumnText(s, 25);
    track.album = ColumnText(s, 26);
    track.genre = ColumnText(s, 27);
    return track;
}

}  // namespace

bool IsDamage(int code) {
    // Extended codes count through their primary code in the low byte.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT;
}

// Tries path.damaged-1 up to path.damaged-999 and skips names that exist: with .damaged-1 present,
// the file becomes .damaged-2. The -wal and -shm files follow under the same suffix, and failures
// there are ignored. Returns empty when the main rename fails or every name is taken.
std::string MoveAside(const std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        struct stat st {};
        if (::stat(aside.c_str(), &st) == 0) continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0) return "";
        std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
        std::rename((path + "-shm").c_str(), (aside + "-shm").c_str());
        return aside;
    }
    return "";
}

std::unique_ptr<Database> Database::Open(const std::string& path, bool check,
                                         std::string& problem) {
    problem.clear();
    // At most two tries; the second opens a fresh file where the first one was moved aside. A
    // success on the second try keeps the move message in `problem`.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A file without SQLite's header is never connected to and counts as damaged, so it gets
        // moved aside.
        Verdict verdict = Verdict::kDamaged;
        sqlite3* db = nullptr;
        if (LooksLikeSqlite(path)) {
            db = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            verdict = db ? Prepare(db, check) : Verdict::kUnavailable;
        }
        if (verdict == Verdict::kUsable) return std::unique_ptr<Database>(new Database(db));
        sqlite3_close(db);
        // An unavailable file may be sound and only unusable for now, so it is not moved.
        if (verdict == Verdict::kUnavailable) break;
        const std::string aside = MoveAside(path);
        if (aside.empty()) break;
        problem = "The media library database " + Describe(verdict) + "; it was moved to \"" +
                  aside + "\" and the library is built anew.";
    }
    // Reached only when neither try gave a usable file; this message replaces any earlier one
    // about a move.
    problem = "The media library database \"" + path + "\" cannot be opened.";
    return nullptr;
}

std::unique_ptr<Database> Database::OpenReader(const std::string& path) {
    // Opens without CREATE and without Prepare, so it returns null when the file does not exist.
    sqlite3* db = Connect(path, SQLITE_OPEN_READWRITE);
    if (!db) return nullptr;
    // Reading never needs much cache: rows are handed out as they are stepped over.
    Exec(db, "PRAGMA cache_size=-1024");
    return std::unique_ptr<Database>(new Database(db));
}

// Statements are finalised first; sqlite3_close returns SQLITE_BUSY while any remain.
Database::~Database() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

// Prepares each slot once with the persistent hint, then resets it and clears old bindings on
// every use. The sql of later calls for a filled slot is ignored, which is why each query shape
// has its own slot.
sqlite3_stmt* Database::prepared(int which, const char* sql) {
    sqlite3_stmt*& statement = statements_[which];
    if (!statement && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                         nullptr) != SQLITE_OK) {
        fail(sqlite3_errcode(db_));
        return nullptr;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return statement;
}

// Always returns false, so callers can write `return ok || fail(code)`.
bool Database::fail(int code) {
    lastError_ = code;
    return false;
}

bool Database::begin() {
    // IMMEDIATE takes the write lock at once, so a lock conflict shows up here, after the busy
    // timeout, and not partway through the writes.
    return Exec(db_, "BEGIN IMMEDIATE") || fail(sqlite3_errcode(db_));
}

bool Database::commit() {
    // A failed commit is rolled back, so the connection is not left inside a transaction.
    if (Exec(db_, "COMMIT")) return true;
    fail(sqlite3_errcode(db_));
    rollback();
    return false;
}

void Database::rollback() {
    // Autocommit being off means a transaction is open; only then is ROLLBACK issued.
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
}

bool Database::put(const TrackRow& r) {
    // Bound in column order with a running index: ?1 path, ?2 accepted, ?3 to ?5 the stamp, ?6 to
    // ?15 the ten texts, ?16 to ?19 the four integers, ?20 and ?21 rate and length. The image
    // tracks are then replaced rather than merged, so a row with none leaves none.
    sqlite3_stmt* s = prepared(kPut,
        "INSERT OR REPLACE INTO tracks(path, accepted, size, modified, changed, type, title, "
        "artist, album, album_artist, genre, comment, file_name, file_extension, sha1, "
        "track_number, year, bitrate, channels, sample_rate, length) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21)");
    if (!s) return false;
    int i = 1;
    auto text = [&](const std::string& t) { BindText(s, i++, t); };
    text(r.path);
    sqlite3_bind_int(s, i++, r.accepted ? 1 : 0);
    sqlite3_bind_int64(s, i++, r.stamp.size);
    sqlite3_bind_int64(s, i++, r.stamp.modified);
    sqlite3_bind_int64(s, i++, r.stamp.changed);
    for (const std::string* t : {&r.type, &r.title, &r.artist, &r.album, &r.albumArtist,
                                 &r.genre, &r.comment, &r.fileName, &r.fileExtension, &r.sha1})
        text(*t);
    for (int32_t n : {r.trackNumber, r.year, r.bitrate, r.channels}) sqlite3_bind_int(s, i++, n);
    sqlite3_bind_double(s, i++, r.sampleRate);
    sqlite3_bind_double(s, i++, r.length);
    const int done = StepOnce(s);
    if (done != SQLITE_DONE) return fail(done);
    return dropImageTracks(r.path) && putImageTracks(r);
}

bool Database::dropImageTracks(const std::string& path) {
    sqlite3_stmt* s = prepared(kDropImage, "DELETE FROM image_tracks WHERE path = ?1");
    if (!s) return false;
    BindText(s, 1, path);
    const int done = StepOnce(s);
    return done == SQLITE_DONE || fail(done);
}

bool Database::putImageTracks(const TrackRow& r) {
    for (const ImageTrackRow& t : r.imageTracks) {
        // Fetched per row; prepared resets the statement and clears its bindings each time.
        sqlite3_stmt* s = prepared(kPutImage,
            "INSERT OR REPLACE INTO image_tracks(path, start_ns, end_ns, number, year, length, "
            "title, artist, album, genre) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        if (!s) return false;
        int i = 1;
        BindText(s, i++, r.path);
        sqlite3_bind_int64(s, i++, t.startNs);
        sqlite3_bind_int64(s, i++, t.endNs);
        sqlite3_bind_int(s, i++, t.number);
        sqlite3_bind_int(s, i++, t.year);
        sqlite3_bind_double(s, i++, t.length);
        for (const std::string* value : {&t.title, &t.artist, &t.album, &t.genre})
            BindText(s, i++, *value);
        const int done = StepOnce(s);
        if (done != SQLITE_DONE) return fail(done);
    }
    return true;
}

// The image tracks are deleted along with the track row.
bool Database::drop(const std::string& path) {
    sqlite3_stmt* s = prepared(kDrop, "DELETE FROM tracks WHERE path = ?1");
    if (!s) return false;
    BindText(s, 1, path);
    const int done = StepOnce(s);
    if (done != SQLITE_DONE) return fail(done);
    return dropImageTracks(path);
}

bool Database::setFolders(const std::vector<std::string>& folders) {
    // Replaces the whole list; INSERT OR IGNORE stores a repeated folder once.
    if (!Exec(db_, "DELETE FROM folders")) return fail(sqlite3_errcode(db_));
    for (const std::string& folder : folders) {
        sqlite3_stmt* s = prepared(kAddFolder, "INSERT OR IGNORE INTO folders(path) VALUES(?1)");
        if (!s) return false;
        BindText(s, 1, folder);
        const int done = StepOnce(s);
        if (done != SQLITE_DONE) return fail(done);
    }
    return true;
}

// Paths come in byte order; a step error ends the list quietly with what was read so far.
std::vector<std::string> Database::folders() {
    std::vector<std::string> list;
    sqlite3_stmt* s = prepared(kFolders, "SELECT path FROM folders ORDER BY path");
    if (!s) return list;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        if (text) list.emplace_back(reinterpret_cast<const char*>(text));
    }
    sqlite3_reset(s);
    return list;
}

// Visits paths with from <= path < to, or every path from `from` on when `to` is empty, in key
// order. The length comes from sqlite3_column_bytes, so a path with an embedded NUL is kept whole.
// `path` is reused, so visit must copy what it keeps. On a step error it returns false after
// visiting the earlier rows.
bool Database::forEachStamp(
    const std::string& from, const std::string& to,
    const std::function<void(const std::string&, const FileStamp&)>& visit) {
    sqlite3_stmt* s = to.empty()
        ? prepared(kStamps, "SELECT path, size, modified, changed FROM tracks WHERE path >= ?1")
        : prepared(kStampsTo,
                   "SELECT path, size, modified, changed FROM tracks WHERE path >= ?1 AND path < ?2");
    if (!s) return false;
    BindText(s, 1, from);
    if (!to.empty()) BindText(s, 2, to);
    int step;
    std::string path;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        path.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        visit(path, FileStamp{sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                              sqlite3_column_int64(s, 3)});
    }
    sqlite3_reset(s);
    return step == SQLITE_DONE || fail(step);
}

// Both queries are built once. Only accepted files are returned: an image with three tracks gives
// three visits, and a plain file gives one. Each LibraryTrack points into the current row and is
// valid only during its visit call. After a step error, -1 is returned even though earlier rows
// were already visited.
int64_t Database::visitTracks(const char* path, quorvel::LibraryTrackVisitor visit,
                              void* context) {
    static const std::string all = std::string("SELECT ") + kVisitColumns +
                                   " WHERE t.accepted = 1 ORDER BY t.path, i.start_ns, i.end_ns";
    static const std::string one = std::string("SELECT ") + kVisitColumns +
                                   " WHERE t.path = ?1 AND t.accepted = 1"
                                   " ORDER BY i.start_ns, i.end_ns";
    sqlite3_stmt* s = path ? prepared(kOne, one.c_str()) : prepared(kAll, all.c_str());
    if (!s) return -1;
    if (path) sqlite3_bind_text(s, 1, path, -1, SQLITE_STATIC);
    int64_t count = 0;
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        quorvel::LibraryTrack track = TrackAt(s);
        ++count;
        if (visit) visit(context, &track);
    }
    sqlite3_reset(s);
    if (step != SQLITE_DONE) {
        fail(step);
        return -1;
    }
    return count;
}

}  // namespace media_library
