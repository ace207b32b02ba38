/*
 * Reads and edits single keys of an INI file by loading the whole file as lines, locating the
 * section and key with Find, and for a write rebuilding the text and swapping it in through a
 * temporary file. Lines are parsed only to locate things: only the line being set, or the lines
 * added, differ in the written text, so comments, blank lines and malformed lines survive. The
 * file is loaded afresh on every call and nothing is cached.
 */
#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace output_common {
namespace {

std::string Trim(const std::string& s) {
    // Spaces, tabs and "\r" count as blank, so CRLF lines trim like LF lines; an all-blank line
    // gives "".
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; bytes of 128 and above must match exactly.
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The file's lines without their "\n" (a "\r" before it stays part of the line, so lines
// are written back byte for byte); `endsWithBreak` tells whether the last line had one.
struct Lines {
    std::vector<std::string> lines;
    // True for a missing or empty file, which then has no last line to keep without a break.
    bool endsWithBreak = true;
};

Lines Load(const std::string& path) {
    Lines out;
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file loads as no lines, so IniWrite creates it.
    if (!in) return out;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t nl = data.find('\n', pos);
        // E.g. "a\nb" loads as ["a", "b"] with endsWithBreak false; "a\n" loads as ["a"] with it
        // true.
        if (nl == std::string::npos) {
            out.lines.push_back(data.substr(pos));
            out.endsWithBreak = false;
            break;
        }
        out.lines.push_back(data.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

bool SectionHeader(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    // A UTF-8 byte-order mark may precede the first header.
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) t = Trim(t.substr(3));
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    // The name is the trimmed text between '[' and the first ']'; anything after ']' is ignored,
    // e.g. "[ Alsa ] ;x" names "Alsa".
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool Entry(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return false;
    // The first '=' splits, so a value may hold '=': "k = a=b" gives key "k" and value "a=b".
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return !key.empty();
}

// Line indexes of the section header, its last non-blank line and the key, or -1.
struct Location {
    long section = -1, last = -1, key = -1;
};

Location Find(const Lines& ini, const std::string& section, const std::string& key) {
    Location loc;
    bool inside = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const long index = static_cast<long>(i);
        std::string name, k, v;
        if (SectionHeader(ini.lines[i], name)) {
            // The header after the matched section ends the search, so a later section of the same
            // name is never looked at.
            if (inside) break;
            inside = loc.section < 0 && EqualNoCase(name, section);
            // last starts at the header, so a key added to an empty section goes right below it.
            if (inside) loc.section = loc.last = index;
        } else if (inside) {
            // Only non-blank lines move last, so a new key goes before the blank lines that
            // separate the section from the next.
            if (!Trim(ini.lines[i]).empty()) loc.last = index;
            if (Entry(ini.lines[i], k, v) && EqualNoCase(k, key)) {
                // The first matching key wins; later duplicates in the section are left alone.
                loc.key = index;
                break;
            }
        }
    }
    return loc;
}

bool ReplaceFile(const std::string& path, const std::string& text) {
    // ".tmp" marks it as ours: the next start of the program removes such a file left by a
    // kill, and never a file the user named after the settings.
    std::string temp = path + ".tmpXXXXXX";
    // mkstemp fills in the X's in place; the temporary file sits beside the target so the rename
    // stays on one filesystem.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // Keep the old file's permissions; mkstemp creates the file readable by its owner only.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write also stops the loop, so it cannot spin; the size check below then
        // fails.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // fsync before the rename, so the new text is on disk before it takes the old file's name.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // Any failure removes the temporary file and leaves the old file as it was.
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> IniRead(const std::string& path, const std::string& section,
                                   const std::string& key) {
    const Lines ini = Load(path);
    // Section and key are trimmed to match the trimmed names Find compares against.
    const Location loc = Find(ini, Trim(section), Trim(key));
    if (loc.key < 0) return std::nullopt;
    std::string k, v;
    // The line is parsed again to get its value; Find already proved it is an entry.
    Entry(ini.lines[static_cast<size_t>(loc.key)], k, v);
    return v;
}

bool IniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value) {
    // A value with "\r" or "\n" would split into extra lines of the file.
    if (value.find_first_of("\r\n") != std::string::npos || path.empty()) return false;
    Lines ini = Load(path);
    const Location loc = Find(ini, Trim(section), Trim(key));
    // The key line is rebuilt as "key=value": spacing around '=' on a replaced line is not kept,
    // and IniRead trims the value, so spaces around it do not read back.
    const std::string line = Trim(key) + "=" + value;
    if (loc.key >= 0) {
        ini.lines[static_cast<size_t>(loc.key)] = line;
    } else if (loc.section >= 0) {
        ini.lines.insert(ini.lines.begin() + loc.last + 1, line);
    } else {
        // A blank line separates the new section, unless the file is empty or already ends with a
        // blank line.
        if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.push_back("");
        ini.lines.push_back('[' + Trim(section) + ']');
        ini.lines.push_back(line);
        ini.endsWithBreak = true;
    }
    std::string text;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        text += ini.lines[i];
        // The last line gets a break only if the file had one there, or a section was added.
        if (i + 1 < ini.lines.size() || ini.endsWithBreak) text += '\n';
    }
    return ReplaceFile(path, text);
}

}  // namespace output_common
