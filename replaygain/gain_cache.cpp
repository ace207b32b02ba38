/*
 * Converts the loudness cache between entries and text, and keeps it in memory for concurrent use.
 * FormatCacheText and ParseCacheText write and read the tab-separated lines. Load parses the file
 * into a path-keyed map, Find checks an entry against the file's current stat, Merge overwrites by
 * path, and Save snapshots the map and writes it through QSaveFile. A shared mutex guards the map
 * and writable_, which Load sets and Save checks, and a second mutex lets one Save run at a time.
 */
#include "replaygain/gain_cache.h"

#include <sys/stat.h>

#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <string_view>

#include "kit/text_file.h"

namespace replaygain {
namespace {

constexpr std::string_view kMagic = "Quorvel ReplayGain cache ";
constexpr int kVersion = 1;
constexpr size_t kFieldCount = 7;

void AppendNumber(std::string& out, double value) {
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // so values survive a save and load unchanged.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendInteger(std::string& out, int64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Backslash is escaped too, so each escape reads back one way: a path holding a backslash then "t"
// stays those two characters instead of becoming a tab.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
}

// Undoes AppendEscaped. It gives false for a lone trailing backslash, an unknown escape such as
// backslash-x, or an empty result, so a line without a path is dropped.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\':
                out.push_back('\\');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            default:
                return false;
        }
    }
    return !out.empty();
}

template <class Number>
bool ParseNumber(std::string_view text, Number& out) {
    const char* end = text.data() + text.size();
    // The whole field must be consumed: "12x", "" and out-of-range values fail.
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// A gain or peak: NaN ("not measured") or a finite number.
bool ParseValue(std::string_view text, double& out) {
    // from_chars would read "nan", but isfinite rejects it, hence the explicit case; "inf" still
    // fails.
    if (text == "nan") {
        out = NAN;
        return true;
    }
    return ParseNumber(text, out) && std::isfinite(out);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // At most six tabs split the line, and the seventh field takes the rest. A line with fewer
    // tabs gives fewer fields and is refused by ParseEntry.
    while (fields.size() + 1 < kFieldCount) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) break;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

bool ParseEntry(std::string_view line, CacheEntry& entry) {
    const std::vector<std::string_view> f = SplitFields(line);
    if (f.size() != kFieldCount) return false;
    playback::GainInfo& g = entry.gain;
    // The entry may be partly filled when parsing fails; the caller drops it. The size must not be
    // negative.
    return ParseNumber(f[0], entry.stamp.size) && entry.stamp.size >= 0 &&
           ParseNumber(f[1], entry.stamp.modifiedNs) && ParseValue(f[2], g.trackGainDb) &&
           ParseValue(f[3], g.trackPeak) && ParseValue(f[4], g.albumGainDb) &&
           ParseValue(f[5], g.albumPeak) && Unescape(f[6], entry.path);
}

// The version a first line names; 0 when it is no version line.
int VersionOf(std::string_view line) {
    if (line.substr(0, kMagic.size()) != kMagic) return 0;
    int version = 0;
    return ParseNumber(line.substr(kMagic.size()), version) ? version : 0;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // lstat is used, so a dangling link still counts as existing and Load will not mark an
    // unreadable cache writable.
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool StampFile(const std::string& path, FileStamp& out) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    out.size = static_cast<int64_t>(info.st_size);
    // Seconds and nanoseconds join into one count: 3 s and 5 ns give 3000000005.
    out.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                     static_cast<int64_t>(info.st_mtim.tv_nsec);
    return true;
}

std::string FormatCacheText(const std::vector<CacheEntry>& entries) {
    std::string text(kMagic);
    AppendInteger(text, kVersion);
    text.push_back('\n');
    for (const CacheEntry& e : entries) {
        AppendInteger(text, e.stamp.size);
        text.push_back('\t');
        AppendInteger(text, e.stamp.modifiedNs);
        for (double value :
             {e.gain.trackGainDb, e.gain.trackPeak, e.gain.albumGainDb, e.gain.albumPeak}) {
            text.push_back('\t');
            // Infinities are also written as nan, so they read back as not measured.
            if (std::isfinite(value))
                AppendNumber(text, value);
            else
                text += "nan";
        }
        text.push_back('\t');
        AppendEscaped(text, e.path);
        text.push_back('\n');
    }
    return text;
}

bool ParseCacheText(const std::string& text, std::vector<CacheEntry>& entries) {
    entries.clear();
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only the first line is checked. With an older version or no version line, reading goes
        // on, and that line then fails as an entry.
        if (first && VersionOf(line) > kVersion) return false;
        first = false;
        CacheEntry entry;
        // Damaged or empty lines are skipped. A path listed twice keeps both entries here, and
        // Load's map keeps the later one.
        if (ParseEntry(line, entry)) entries.push_back(std::move(entry));
    }
    return true;
}

GainCache::GainCache(std::string filePath) : filePath_(std::move(filePath)) {}

bool GainCache::Load() {
    std::string text;
    bool readable = kit::ReadTextFile(filePath_, text);
    // A file cut at the reader's limit is only partly known: it is kept as it is.
    if (readable && text.size() >= kit::kTextFileLimit) readable = false;
    std::vector<CacheEntry> entries;
    if (readable) readable = ParseCacheText(text, entries);
    std::unique_lock lock(mutex_);
    entries_.clear();
    // Without a readable file, saving is allowed only when no file exists, so nothing unread is
    // overwritten.
    writable_ = readable || !FileExists(filePath_);
    for (CacheEntry& e : entries) entries_[std::move(e.path)] = Stored{e.stamp, e.gain};
    return writable_;
}

std::optional<playback::GainInfo> GainCache::Find(const std::string& path) const {
    FileStamp now;
    // Stamping happens outside the lock. An entry whose size or time no longer matches is not
    // returned.
    if (!StampFile(path, now)) return std::nullopt;
    std::shared_lock lock(mutex_);
    const auto it = entries_.find(path);
    if (it == entries_.end() || !(it->second.stamp == now)) return std::nullopt;
    return it->second.gain;
}

void GainCache::Merge(const std::vector<CacheEntry>& entries) {
    std::unique_lock lock(mutex_);
    for (const CacheEntry& e : entries) entries_[e.path] = Stored{e.stamp, e.gain};
}

bool GainCache::Save() const {
    std::lock_guard saving(saveMutex_);
    std::vector<CacheEntry> snapshot;
    {
        // The shared lock covers only the copy, so Find and Merge are not held up while the file
        // is written.
        std::shared_lock lock(mutex_);
        if (!writable_) return false;
        snapshot.reserve(entries_.size());
        for (const auto& [path, stored] : entries_)
            snapshot.push_back(CacheEntry{path, stored.stamp, stored.gain});
    }
    const std::string text = FormatCacheText(snapshot);
    QSaveFile file(QString::fromStdString(filePath_));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        // Cancelling before commit makes commit discard the temporary file and leave the cache
        // file untouched.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

size_t GainCache::size() const {
    std::shared_lock lock(mutex_);
    return entries_.size();
}

}  // namespace replaygain
