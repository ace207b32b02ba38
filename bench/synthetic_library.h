// A media library database of many rows written with SQLite directly (a scan of 100,000
// real files would take minutes): albums of 12 tracks by artists of 5 albums. The schema
// must exist already (open the library once first).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace bench {

inline bool FillSynthetic(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO tracks(path, accepted, size, modified, changed, type, title, artist, "
        "album, album_artist, genre, file_name, file_extension, sha1, track_number, year, "
        "bitrate, channels, sample_rate, length) VALUES(?1, 1, 5000000, 1, 1, 'FLAC', ?2, ?3, "
        "?4, ?3, 'Rock', ?5, '.flac', 'da39a3ee5e6b4b0d3255bfef95601890afd80709', ?6, 1999, "
        "900, 2, 44100, 241.5)", -1, &insert, nullptr);
    char text[5][100];
    for (int i = 0; i < rows; ++i) {
        const int album = i / 12, artist = album / 5, track = i % 12 + 1;
        std::snprintf(text[1], sizeof text[1], "Song number %d of the album", track);
        std::snprintf(text[2], sizeof text[2], "Artist %d", artist);
        std::snprintf(text[3], sizeof text[3], "Album %d", album);
        std::snprintf(text[4], sizeof text[4], "%02d - Song number %d.flac", track, track);
        const std::string path = "/home/user/Music/" + std::string(text[2]) + "/" + text[3] +
                                 "/" + text[4];
        sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        for (int k = 1; k < 5; ++k) sqlite3_bind_text(insert, k + 1, text[k], -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 6, track);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace bench
