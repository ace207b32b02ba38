// Rows that look like the tracks of a real library, for the benchmarks that measure the
// playlist at scale: one folder per artist and album, realistic titles, tags and sizes, and
// one row in a hundred repeating the file of a row above it, as when an album was added
// twice.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// Where row i's file lives under `music`: one folder per artist and album.
inline std::string TrackFolder(const std::string& music, int i) {
    const int artist = i / 120, album = i / 12;
    return music + "/The Artist Number " + std::to_string(artist) + "/" +
           std::to_string(1970 + album % 50) + " - Album " + std::to_string(album) +
           ": Deluxe Edition";
}

inline std::string TrackName(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d - Song number %d.%s", i % 12 + 1, i,
                  i % 3 != 0 ? "flac" : "mp3");
    return text;
}

// Row i repeats the file of an earlier row once in a hundred rows.
inline int FileOfRow(int i) {
    return i % 100 == 99 ? i - 37 : i;
}

// One row that looks like a real track of a real library, as the playlist file holds it.
inline void AppendRow(std::string& out, const std::string& music, int i) {
    char text[2048];
    const int artist = i / 120, album = i / 12, track = i % 12 + 1;
    const bool flac = i % 3 != 0;
    const int file = FileOfRow(i);
    const std::string path = TrackFolder(music, file) + "/" + TrackName(file);
    std::snprintf(text, sizeof text,
                  "  <PLAYLIST_ITEM %d\r\n"
                  "    TYPE %s\r\n    INDEX %d\r\n"
                  "    TITLE \"Song number %d (Remastered %d)\"\r\n"
                  "    ARTIST \"The Artist Number %d\"\r\n"
                  "    ALBUM \"Album %d: Deluxe Edition\"\r\n"
                  "    LENGTH %d:%02d\r\n    GENRE \"Progressive Rock\"\r\n    TRACK %d\r\n"
                  "    YEAR %d\r\n    BITRATE \"%d kbit/s\"\r\n    CHANNELS 2\r\n"
                  "    SAMPLERATE \"44100 Hz\"\r\n"
                  "    FILENAME \"%02d - Song number %d.%s\"\r\n    FILEEXTENSION %s\r\n"
                  "    FILESIZE \"%d.%02d MB\"\r\n    SHA %08x%08x%08x%08x%08x\r\n"
                  "    FILEPATH \"%s\"\r\n"
                  "    COMMENT \"\"\r\n  >\r\n",
                  i, flac ? "FLAC" : "MP3", i + 1, i, 1990 + i % 30, artist, album, 2 + i % 6,
                  i % 60, track, 1970 + i % 50, flac ? 900 + i % 300 : 320, track, i,
                  flac ? "flac" : "mp3", flac ? "flac" : "mp3", 5 + i % 40, i % 100,
                  i * 2654435761u, i * 40503u, ~i * 2246822519u, i ^ 0x5bd1e995, i * 97u,
                  path.c_str());
    out += text;
}

// Creates the (empty) file of every row.
inline void CreateTrackFiles(const std::string& music, int rows) {
    for (int i = 0; i < rows; ++i) {
        if (FileOfRow(i) != i) continue;
        const std::string folder = TrackFolder(music, i);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + TrackName(i));
    }
}

inline void WriteAutosave(const std::string& path, const std::string& music, int rows) {
    std::ofstream file(path, std::ios::binary);
    std::string chunk = "<QUORVEL_PLAYLIST 0.3\r\n";
    for (int i = 0; i < rows; ++i) {
        AppendRow(chunk, music, i);
        if (chunk.size() > (1 << 20)) {
            file << chunk;
            chunk.clear();
        }
    }
    chunk += ">\r\n";
    file << chunk;
}

}  // namespace bench
