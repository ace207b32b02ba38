#include "playlist/playlist_reader.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "kit/number_text.h"
#include "kit/tokenizer.h"
#include "playlist/cue_rows.h"
#include "playlist/playlist_writer.h"

namespace playlist {

namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kRowsPerBatch = 512;
constexpr size_t kMaxVersionBytes = 511;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The rows of one "<PLAYLIST_ITEM" block. Each "TYPE" line starts a row that stands above
// the rows started before it in the same block; later key lines fill the newest row.
class Block {
  public:
    void Start(std::string_view type) {
        rows_.emplace_back();
        rows_.back()[0] = type;
        ranges_.emplace_back();
    }
    void Set(int column, std::string_view value) {
        if (!rows_.empty()) rows_.back()[static_cast<size_t>(column)] = value;
    }
    // A bound of a track of an image (cue_rows.h); a value that does not read is ignored,
    // and the row then plays its whole file.
    void SetBound(bool start, std::string_view value) {
        int64_t ns = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ns);
        if (ranges_.empty() || error != std::errc() || end != value.data() + value.size() || ns < 0)
            return;
        (start ? ranges_.back().startNs : ranges_.back().endNs) = ns;
    }
    void MoveTo(std::vector<CellTexts>& out) {
        for (size_t i = rows_.size(); i-- > 0;) {
            const Bounds& range = ranges_[i];
            std::string& path = rows_[i][kPathCell];
            const int64_t endNs = std::max<int64_t>(range.endNs, 0);  // none: the file's end
            if (range.startNs >= 0 && (endNs == 0 || endNs > range.startNs))
                path = TrackRowAddress(path, {range.startNs, endNs});
            out.push_back(std::move(rows_[i]));
        }
        rows_.clear();
        ranges_.clear();
    }

  private:
    struct Bounds {
        int64_t startNs = -1;
        int64_t endNs = -1;
    };
    std::vector<CellTexts> rows_;
    std::vector<Bounds> ranges_;
};

bool IsKey(const std::string& token, std::string_view key) {
    return token.size() == key.size() && EqualsIgnoringAsciiCase(token, key);
}

}  // namespace

bool FileLines::Open(const std::string& path) {
    file_.setFileName(QString::fromStdString(path));
    if (!file_.open(QIODevice::ReadOnly)) return false;
    buffer_.resize(kReadChunk + kMaxLineBytes + 1);
    return true;
}

bool FileLines::Fill() {
    if (eof_) return false;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    qint64 got = file_.read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<size_t>(got);
    if (atStart_ && end_ >= 3) {
        atStart_ = false;
        if (std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    return true;
}

bool FileLines::Next(std::string_view& line) {
    for (;;) {
        while (pos_ < end_ && IsBlank(buffer_[pos_])) ++pos_;
        if (pos_ < end_) break;
        if (!Fill()) return false;
    }
    for (;;) {
        const char* start = buffer_.data() + pos_;
        size_t available = end_ - pos_;
        size_t scan = std::min(available, kMaxLineBytes + 1);
        // A lone CR ends a line too, as in files from systems that end lines so: read by LF
        // alone, such a file is one long line and its rows are lost. The writer never puts a
        // CR inside a line, and the LF of a CR LF is skipped as blank before the next line.
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', scan));
        const auto* cr =
            static_cast<const char*>(std::memchr(start, '\r', lf ? size_t(lf - start) : scan));
        if (const char* lineEnd = cr ? cr : lf) {
            const size_t length = static_cast<size_t>(lineEnd - start);
            pos_ += length + 1;
            line = std::string_view(start, length);
            return true;
        }
        if (available > kMaxLineBytes) {
            line = std::string_view(start, kMaxLineBytes);
            pos_ += kMaxLineBytes;
            return true;
        }
        if (eof_) {
            line = std::string_view(start, available);
            pos_ = end_;
            return true;
        }
        Fill();
    }
}

bool MemoryLines::Next(std::string_view& line) {
    auto blank = [](char c) { return c == '\0' || IsBlank(c); };
    while (pos_ < text_.size() && blank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    // Copied tracks can be tens of megabytes: the line ends are found with memchr.
    const char* begin = text_.data() + pos_;
    const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', text_.size() - pos_));
    size_t length = nul ? static_cast<size_t>(nul - begin) : text_.size() - pos_;
    if (const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', length)))
        length = static_cast<size_t>(newline - begin);
    pos_ += length;
    if (length > 0 && begin[length - 1] == '\r') --length;
    line = std::string_view(begin, std::min(length, kMaxLineBytes));
    return true;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool VersionAccepted(std::string_view version) {
    if (version.empty()) return false;
    std::string text(version.substr(0, kMaxVersionBytes));
    for (char& c : text)
        if (c == ',') c = '.';
    // The longest leading number in any notation the C library reads ("0x1", "1e999"),
    // independent of the user's locale.
    return kit::ParseDouble(text) >= 0.3;
}

namespace {

bool IsTag(const std::string& token, std::string_view tag) {
    // A quoted first token may be empty.
    return !token.empty() && token.front() == '<' && EqualsIgnoringAsciiCase(token, tag);
}

// The item lines of the rest of a text that is not read, for the caller's counts.
void CountRemainingItems(LineSource& lines, kit::LineTokens& tokens, ReadCounts& counts) {
    std::string_view line;
    while (lines.Next(line)) {
        if (!tokens.Parse(line))
            ++counts.invalid;
        else if (tokens.count() > 0 && IsTag(tokens.token(0), kItemTag))
            ++counts.items;
    }
}

}  // namespace

bool ReadPlaylistLines(LineSource& lines, const RowSink& sink, ReadCounts* counts) {
    ReadCounts read;
    bool headerSeen = false;
    Block block;
    std::vector<CellTexts> batch;
    batch.reserve(kRowsPerBatch + 8);
    kit::LineTokens tokens;
    std::string_view line;
    bool sinkOpen = true;
    auto flush = [&] {
        read.rows += batch.size();
        if (sinkOpen && !batch.empty()) sinkOpen = sink(batch);
        batch.clear();
    };
    bool stopped = false;
    while (sinkOpen && lines.Next(line)) {
        if (!tokens.Parse(line)) ++read.invalid;
        if (tokens.count() == 0) continue;
        const std::string& t0 = tokens.token(0);
        const std::string& t1 = tokens.token(1);
        if (IsTag(t0, kPlaylistTag)) {
            stopped = !VersionAccepted(t1);
            if (stopped) break;
            headerSeen = true;
            continue;
        }
        if (IsTag(t0, kItemTag)) {
            ++read.items;
            block.MoveTo(batch);
            if (batch.size() >= kRowsPerBatch) flush();
            continue;
        }
        if (!t0.empty() && t0.front() == '<') continue;
        if (!headerSeen) return false;
        int column = ColumnByKey(t0.data(), t0.size());
        if (column == 0)
            block.Start(t1);
        else if (column > 1)
            block.Set(column, t1);
        else if (column < 0 && (IsKey(t0, kCueStartKey) || IsKey(t0, kCueEndKey)))
            block.SetBound(IsKey(t0, kCueStartKey), t1);
    }
    block.MoveTo(batch);
    flush();
    if (counts) {
        if (stopped) CountRemainingItems(lines, tokens, read);
        *counts = read;
    }
    return headerSeen;
}

}  // namespace playlist
