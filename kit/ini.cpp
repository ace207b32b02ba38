#include "kit/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace kit {

namespace {

// One physical line of the file. `text` has no line break; `ending` is "\n", "\r\n" or
// empty for a last line without a break, so an untouched line is written back unchanged.
struct RawLine {
    std::string text;
    std::string ending;
};

struct IniText {
    std::string bom;  // a UTF-8 byte-order mark at the start is kept but never parsed
    std::vector<RawLine> lines;
};

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Splits `data` into lines, keeping a leading byte-order mark and every line ending.
IniText Parse(std::string data) {
    IniText ini;
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        ini.bom = data.substr(0, 3);
        data.erase(0, 3);
    }
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        RawLine line;
        if (nl == std::string::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            line.text = data.substr(pos, nl - pos);
            pos = nl + 1;
            // Only a CR before LF is part of the break: a lone CR ending the file stays in
            // the text, so a line written after it starts on a line of its own.
            bool cr = !line.text.empty() && line.text.back() == '\r';
            if (cr) line.text.pop_back();
            line.ending = std::string(cr ? "\r\n" : "\n");
        }
        ini.lines.push_back(std::move(line));
    }
    return ini;
}

enum class LoadResult { kRead, kMissing, kUnreadable };

// Reads the whole file. A file that does not exist is an empty one; one that exists but
// cannot be read whole (no permission, a folder, an I/O error) is kUnreadable, so that a
// write never replaces settings it could not see.
LoadResult LoadFile(const std::string& path, std::string& data) {
    data.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kUnreadable;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char chunk[16384];
    while (ok) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        data.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    // A file that shrank or grew while it was read was not read whole.
    if (ok && static_cast<off_t>(data.size()) != info.st_size) ok = false;
    return ok ? LoadResult::kRead : LoadResult::kUnreadable;
}

// For reading: a missing or unreadable file gives every default.
IniText Load(const std::string& path) {
    std::string data;
    if (LoadFile(path, data) != LoadResult::kRead) return {};
    return Parse(std::move(data));
}

// The section a line opens, if it is a section header.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsComment(const std::string& trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// Key and value of a "key=value" line; comments and lines without "=" are not entries.
bool SplitEntry(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || IsComment(t)) return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    if (key.empty()) return false;
    value = Trim(t.substr(eq + 1));
    return true;
}

// Where a key lives: the index of its line, and of the section header and the section's
// last entry-or-comment line (for inserting a new key), or -1 where absent.
struct Location {
    long section = -1;
    long lastInSection = -1;
    long key = -1;
};

Location Find(const IniText& ini, const std::string& sectionName, const std::string& keyName) {
    const std::string section = Trim(sectionName), key = Trim(keyName);
    Location loc;
    bool inSection = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const std::string& text = ini.lines[i].text;
        if (auto name = SectionName(text)) {
            // The first matching section is the one; later duplicates are not merged.
            if (inSection) break;
            inSection = EqualNoCase(*name, section) && loc.section < 0;
            if (inSection) loc.section = loc.lastInSection = static_cast<long>(i);
            continue;
        }
        if (!inSection) continue;
        if (!Trim(text).empty()) loc.lastInSection = static_cast<long>(i);
        std::string k, v;
        if (SplitEntry(text, k, v) && EqualNoCase(k, key)) {
            loc.key = static_cast<long>(i);
            break;
        }
    }
    return loc;
}

std::optional<std::string> Lookup(const std::string& path, const std::string& section,
                                  const std::string& key) {
    IniText ini = Load(path);
    Location loc = Find(ini, section, key);
    if (loc.key < 0) return std::nullopt;
    std::string k, v;
    SplitEntry(ini.lines[static_cast<size_t>(loc.key)].text, k, v);
    // One pair of matching quotes around the whole value is not part of it.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Names the next candidate for a temporary sibling of `target`.
std::string SiblingName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp" + std::to_string(::getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
}

// Creates a new, unique file beside `target` (exclusive create, so nothing existing is
// touched); returns its descriptor and sets `tempPath`, or -1.
int CreateSibling(const std::string& target, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = SiblingName(target);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// An unnamed file in the folder of `target`, or -1 where the file system has none. It
// gets a name only once its text is complete, so a process killed while writing leaves
// nothing behind.
int CreateUnnamedSibling(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the unnamed file `fd` a unique name beside `target`; false when it cannot.
bool NameSibling(int fd, const std::string& target, std::string& tempPath) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = SiblingName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes `data` to the new file `fd` with the permissions of the file it replaces, and
// syncs it; closes `fd`.
bool FillAndClose(int fd, const std::string& data, const struct stat* old) {
    bool ok = WriteAll(fd, data);
    // Failing to copy the old permissions does not lose the write.
    if (ok && old) (void)::fchmod(fd, old->st_mode & 07777);
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Replaces the file at `path` with `data` so that readers see either the old or the new
// text in full: write a sibling, sync it, rename it over the target. Any failure removes
// the sibling and leaves the target as it was. A link is followed, so it keeps pointing
// at the settings.
bool ReplaceFile(const std::string& path, const std::string& data) {
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old {};
    const struct stat* keep = ::stat(target.c_str(), &old) == 0 ? &old : nullptr;

    std::string temp;
    bool ok = false;
    int fd = CreateUnnamedSibling(target);
    if (fd >= 0) {
        // Named only when complete; a sibling that cannot be named is written again below.
        const int named = ::dup(fd);
        ok = FillAndClose(fd, data, keep) && named >= 0 && NameSibling(named, target, temp);
        if (named >= 0) ::close(named);
    }
    if (!ok) {
        temp.clear();
        fd = CreateSibling(target, temp);
        if (fd < 0) return false;
        ok = FillAndClose(fd, data, keep);
    }
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok && !temp.empty()) ::unlink(temp.c_str());
    return ok;
}

// A file that exists must be writable by us: the rename that replaces it would otherwise
// overwrite a file the user made read-only. Write bits count even for the superuser.
bool Writable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
    if ((info.st_mode & 0222) == 0) return false;
    return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

int IniReadInt(const std::string& path, const std::string& section, const std::string& key,
               int def) {
    std::optional<std::string> text = Lookup(path, section, key);
    if (!text) return def;
    size_t i = 0;
    bool negative = false;
    if (i < text->size() && ((*text)[i] == '-' || (*text)[i] == '+'))
        negative = (*text)[i++] == '-';
    // A value that is present but holds no number reads as 0, not as the default.
    if (i >= text->size() || (*text)[i] < '0' || (*text)[i] > '9') return 0;
    long long magnitude = 0;
    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
        // Saturate instead of overflowing on absurdly long numbers.
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + ((*text)[i] - '0');
    }
    long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string IniReadString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& def) {
    return Lookup(path, section, key).value_or(def);
}

namespace {

// A line break would let a value (a path, say) inject lines into the file; such names and
// values cannot be stored faithfully, so the write is refused.
bool Storable(const IniEntry& e) {
    std::string trimmedKey = Trim(e.key);
    return !trimmedKey.empty() && !HasLineBreak(e.section) && !HasLineBreak(e.key) &&
           !HasLineBreak(e.value) && e.key.find('=') == std::string::npos &&
           e.section.find(']') == std::string::npos && !IsComment(trimmedKey) &&
           trimmedKey.front() != '[';
}

void Apply(IniText& ini, const IniEntry& e, const std::string& eol) {
    // A value that is itself wrapped in matching quotes gets one more pair, since a read
    // removes one: what is written is what is read back. A read also drops the spaces
    // around a value, so they are dropped first; kept, they would hide its quotes.
    const std::string value = Trim(e.value);
    std::string stored = value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        stored = '"' + value + '"';
    std::string entry = Trim(e.key) + "=" + stored;

    Location loc = Find(ini, e.section, e.key);
    if (loc.key >= 0) {
        ini.lines[static_cast<size_t>(loc.key)].text = entry;
    } else if (loc.section >= 0) {
        auto at = ini.lines.begin() + loc.lastInSection + 1;
        RawLine& before = ini.lines[static_cast<size_t>(loc.lastInSection)];
        if (before.ending.empty()) before.ending = eol;
        ini.lines.insert(at, RawLine{entry, eol});
    } else {
        if (!ini.lines.empty() && ini.lines.back().ending.empty()) ini.lines.back().ending = eol;
        ini.lines.push_back(RawLine{'[' + Trim(e.section) + ']', eol});
        ini.lines.push_back(RawLine{entry, eol});
    }
}

std::string Text(const IniText& ini) {
    std::string out = ini.bom;
    for (const RawLine& line : ini.lines) out += line.text + line.ending;
    return out;
}

}  // namespace

bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
    return IniWriteStrings(path, {IniEntry{section, key, value}});
}

bool IniWriteStrings(const std::string& path, const std::vector<IniEntry>& entries) {
    for (const IniEntry& e : entries)
        if (!Storable(e)) return false;

    std::string data;
    if (LoadFile(path, data) == LoadResult::kUnreadable || !Writable(path)) return false;
    IniText ini = Parse(std::move(data));
    const std::string before = Text(ini);
    // New lines follow the file's own line endings.
    const std::string eol =
        !ini.lines.empty() && ini.lines.front().ending == "\r\n" ? "\r\n" : "\n";
    for (const IniEntry& e : entries) Apply(ini, e, eol);

    std::string out = Text(ini);
    // Values that are already stored leave the file untouched.
    if (out == before) return true;
    return ReplaceFile(path, out);
}

}  // namespace kit
