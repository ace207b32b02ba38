#include "playlist/playlist_reader.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "kit/number_text.h"
#include "kit/tokenizer.h"
#include "playlist/cue_rows.h"
#include "playlist/playlist_writer.h"

namespace playlist {

namespace {

constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kRowsPerBatch = 512;
constexpr size_t kMaxVersionBytes = 511;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The rows of one "<PLAYLIST_ITEM" block. Each "TYPE" line starts a row that stands above
// the rows started before it in the same block; later key lines fill the newest row. The
// cells' strings serve every block of the file in turn, so that reading a row allocates
// nothing once the longest texts have been seen.
class Block {
  public:
    void Start(std::string_view type) {
        if (used_ == rows_.size()) rows_.emplace_back();
        Pending& row = rows_[used_++];
        for (std::string& cell : row.cells) cell.clear();
        row.cells[0].assign(type);
        row.startNs = row.endNs = -1;
    }
    void Set(int column, std::string_view value) {
        if (used_ > 0) rows_[used_ - 1].cells[static_cast<size_t>(column)].assign(value);
    }
    // A bound of a track of an image (cue_rows.h); a value that does not read is ignored,
    // and the row then plays its whole file.
    void SetBound(bool start, std::string_view value) {
        int64_t ns = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ns);
        if (used_ == 0 || error != std::errc() || end != value.data() + value.size() || ns < 0)
            return;
        Pending& row = rows_[used_ - 1];
        (start ? row.startNs : row.endNs) = ns;
    }
    template <typename Out>
    void MoveTo(Out& out) {
        for (size_t i = used_; i-- > 0;) {
            Pending& row = rows_[i];
            std::string& path = row.cells[kPathCell];
            const int64_t endNs = std::max<int64_t>(row.endNs, 0);  // none: the file's end
            if (row.startNs >= 0 && (endNs == 0 || endNs > row.startNs))
                path = TrackRowAddress(path, {row.startNs, endNs});
            out.Add(row.cells);
        }
        used_ = 0;
    }

  private:
    struct Pending {
        CellTexts cells;
        int64_t startNs = -1;
        int64_t endNs = -1;
    };
    std::vector<Pending> rows_;
    size_t used_ = 0;
};

// Rows handed over as 18 strings each.
class TextRows {
  public:
    explicit TextRows(const RowSink& sink) : sink_(sink) { batch_.reserve(kRowsPerBatch + 8); }
    void Add(CellTexts& cells) { batch_.push_back(std::move(cells)); }
    size_t size() const { return batch_.size(); }
    // Hands the rows to the sink while it is `open`; the batch ends empty either way.
    bool Flush(bool open) {
        open = open && (batch_.empty() || sink_(batch_));
        batch_.clear();
        return open;
    }

  private:
    const RowSink& sink_;
    std::vector<CellTexts> batch_;
};

// Rows handed over as the store's blocks, carved from arenas: a 100,000-row playlist
// costs a few large blocks instead of a heap block per row and per long cell.
class StoreRows {
  public:
    // `textBytes`: about the size of the text the rows come from, which their blocks take
    // less of (no keys, no quotes, no indentation).
    StoreRows(const StoreSink& sink, size_t textBytes) : sink_(sink) {
        batch_.reserve(kRowsPerBatch + 8);
        // A text of a few megabytes already gains from an arena large enough for huge pages.
        const size_t wanted =
            textBytes < kHugeArena / 4 ? textBytes : std::max(textBytes, kHugeArena);
        arenaBytes_ = std::clamp(wanted, kSmallestArena, kLargestArena);
    }
    void Add(const CellTexts& cells) {
        CellViews views;
        size_t bytes = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            views[c] = cells[c];
            bytes += cells[c].size();
        }
        if (!arena_ || arena_->room() < bytes + kRowOverhead) {
            arena_.reset();
            arena_.emplace(std::max(arenaBytes_, bytes + kRowOverhead));
            arenaBytes_ = std::min(arenaBytes_ * 2, kLargestArena);
        }
        batch_.append(views, 0, *arena_);
    }
    size_t size() const { return static_cast<size_t>(batch_.size()); }
    // Hands the rows to the sink while it is `open`; the batch ends empty either way.
    bool Flush(bool open) {
        open = open && (batch_.empty() || sink_(batch_));
        batch_.clear();
        return open;
    }

  private:
    // Room beyond the cells' bytes that a carved row takes (its header, its arena's
    // pointer, its spare bytes and its alignment) with a margin.
    static constexpr size_t kRowOverhead = 128;
    // A short text takes one small arena; a long one arenas large enough for huge pages,
    // which spare the page faults that otherwise cost as much as the reading. The first
    // arena's room past the last row goes back when reading ends.
    static constexpr size_t kSmallestArena = size_t{256} << 10;
    static constexpr size_t kLargestArena = size_t{32} << 20;
    static constexpr size_t kHugeArena = size_t{8} << 20;  // the least that gets huge pages
    size_t arenaBytes_ = kSmallestArena;
    const StoreSink& sink_;
    RowStore batch_;
    std::optional<RowArena> arena_;
};

bool IsKey(std::string_view token, std::string_view key) {
    return token.size() == key.size() && EqualsIgnoringAsciiCase(token, key);
}

}  // namespace

bool FileLines::Open(const std::string& path) {
    file_.setFileName(QString::fromStdString(path));
    // The reader keeps its own buffer; QFile's would copy every byte once more.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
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

bool IsTag(std::string_view token, std::string_view tag) {
    // A quoted first token may be empty.
    return !token.empty() && token.front() == '<' && EqualsIgnoringAsciiCase(token, tag);
}

// The item lines of the rest of a text that is not read, for the caller's counts.
void CountRemainingItems(LineSource& lines, std::vector<std::string_view>& tokens,
                         ReadCounts& counts) {
    std::string_view line;
    while (lines.Next(line)) {
        if (!kit::TokenizeLine(line, tokens))
            ++counts.invalid;
        else if (!tokens.empty() && IsTag(tokens[0], kItemTag))
            ++counts.items;
    }
}

template <typename Out>
bool ReadRows(LineSource& lines, Out& out, ReadCounts* counts) {
    ReadCounts read;
    bool headerSeen = false;
    Block block;
    // Views into the current line: a line allocates nothing.
    std::vector<std::string_view> tokens;
    std::string_view line;
    bool sinkOpen = true;
    auto flush = [&] {
        read.rows += out.size();
        sinkOpen = out.Flush(sinkOpen);
    };
    bool stopped = false;
    // The writer puts the keys in the columns' order: the next key is tried first.
    int nextColumn = 0;
    while (sinkOpen && lines.Next(line)) {
        if (!kit::TokenizeLine(line, tokens)) ++read.invalid;
        if (tokens.empty()) continue;
        const std::string_view t0 = tokens[0];
        const std::string_view t1 = tokens.size() > 1 ? tokens[1] : std::string_view();
        if (IsTag(t0, kPlaylistTag)) {
            stopped = !VersionAccepted(t1);
            if (stopped) break;
            headerSeen = true;
            continue;
        }
        if (IsTag(t0, kItemTag)) {
            ++read.items;
            block.MoveTo(out);
            if (out.size() >= kRowsPerBatch) flush();
            continue;
        }
        if (!t0.empty() && t0.front() == '<') continue;
        if (!headerSeen) return false;
        const int column = ColumnByKey(t0.data(), t0.size(), nextColumn);
        if (column >= 0) nextColumn = column + 1;
        if (column == 0)
            block.Start(t1);
        else if (column > 1)
            block.Set(column, t1);
        else if (column < 0 && (IsKey(t0, kCueStartKey) || IsKey(t0, kCueEndKey)))
            block.SetBound(IsKey(t0, kCueStartKey), t1);
    }
    block.MoveTo(out);
    flush();
    if (counts) {
        if (stopped) CountRemainingItems(lines, tokens, read);
        *counts = read;
    }
    return headerSeen;
}

}  // namespace

bool ReadPlaylistLines(LineSource& lines, const RowSink& sink, ReadCounts* counts) {
    TextRows out(sink);
    return ReadRows(lines, out, counts);
}

bool ReadPlaylistRows(LineSource& lines, const StoreSink& sink, ReadCounts* counts) {
    StoreRows out(sink, lines.bytes());
    return ReadRows(lines, out, counts);
}

}  // namespace playlist
