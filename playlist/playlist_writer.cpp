#include "playlist/playlist_writer.h"

#include <QSaveFile>
#include <QString>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "kit/memory_advice.h"
#include "playlist/cue_rows.h"

namespace playlist {

namespace {

constexpr size_t kFlushBytes = 256 * 1024;

// What a value holds of the characters that decide its quoting, found in one pass.
enum : uint8_t { kBlank = 1, kBreak = 2, kDouble = 4, kSingle = 8, kBack = 16 };

constexpr std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> classes{};
    classes[' '] = classes['\t'] = kBlank;
    classes['\r'] = classes['\n'] = kBreak;
    classes['"'] = kDouble;
    classes['\''] = kSingle;
    classes['`'] = kBack;
    return classes;
}();

uint8_t ClassesIn(std::string_view value) {
    uint8_t found = 0;
    for (char c : value) found |= kCharClass[static_cast<unsigned char>(c)];
    return found;
}

bool NeedsQuotes(std::string_view value, uint8_t classes) {
    if (value.empty()) return true;
    const char first = value.front();
    if (first == '"' || first == '#' || first == '\'' || first == ';' || first == '`') return true;
    return (classes & (kBlank | kBreak)) != 0;
}

// Builds lines in one of the two forms.
class LineWriter {
  public:
    explicit LineWriter(bool fileForm) : fileForm_(fileForm) {}

    std::string& text() { return text_; }

    // Starts a line; the caller appends its text, then calls End().
    void Begin(char first) {
        if (!fileForm_) return;
        if (first == '>') depth_ -= 2;
        text_.append(static_cast<size_t>(depth_ > 0 ? depth_ : 0), ' ');
        if (first == '<') depth_ += 2;
    }
    void End() {
        if (fileForm_)
            text_.append("\r\n", 2);
        else
            text_.push_back('\0');
    }
    void Line(std::string_view line) {
        Begin(line.front());
        text_.append(line);
        End();
    }

  private:
    bool fileForm_;
    int depth_ = 0;
    std::string text_;
};

// Each key line starts with the column's key and a space.
const std::array<std::string, kColumnCount>& KeyPrefixes() {
    static const std::array<std::string, kColumnCount> prefixes = [] {
        std::array<std::string, kColumnCount> keys;
        for (int c = 0; c < kColumnCount; ++c) keys[c] = std::string(ColumnKey(c)) + ' ';
        return keys;
    }();
    return prefixes;
}

void WriteNumber(LineWriter& out, const char* key, int64_t value) {
    char number[24];
    const auto [end, error] = std::to_chars(number, number + sizeof number, value);
    (void)error;  // an int64_t always fits
    out.Begin(' ');
    out.text().append(key);
    out.text().push_back(' ');
    out.text().append(number, static_cast<size_t>(end - number));
    out.End();
}

void WriteItem(LineWriter& out, const RowStore& rows, int row, int number) {
    char start[48];
    constexpr size_t kTagBytes = sizeof kItemTag - 1;
    std::memcpy(start, kItemTag, kTagBytes);
    start[kTagBytes] = ' ';
    const auto [end, error] = std::to_chars(start + kTagBytes + 1, start + sizeof start, number);
    (void)error;  // an int always fits
    out.Line(std::string_view(start, static_cast<size_t>(end - start)));
    const auto& keys = KeyPrefixes();
    for (int c = 0; c < kColumnCount; ++c) {
        out.Begin(' ');
        out.text().append(keys[c]);
        AppendQuoted(out.text(),
                     c == kPathCell ? RowFilePath(rows.cell(row, c)) : rows.cell(row, c));
        out.End();
    }
    if (const auto range = RowTrackRange(rows.cell(row, kPathCell))) {
        WriteNumber(out, kCueStartKey, range->startNs);
        WriteNumber(out, kCueEndKey, range->endNs);
    }
    out.Line(">");
}

// A track row's bounds need room of their own beside its cells.
constexpr size_t kRangeLineBytes = 2 * (sizeof kCueStartKey + 24);

}  // namespace

void AppendQuoted(std::string& out, std::string_view value) {
    const uint8_t classes = ClassesIn(value);
    if (!NeedsQuotes(value, classes)) {
        out.append(value);
        return;
    }
    const bool allQuotes = (classes & (kDouble | kSingle | kBack)) == (kDouble | kSingle | kBack);
    const char quote = !(classes & kDouble) ? '"' : !(classes & kSingle) ? '\'' : '`';
    out.push_back(quote);
    // Most values go in whole; only line breaks and backquotes inside backquotes change.
    if (!(classes & kBreak) && !allQuotes) {
        out.append(value);
        out.push_back(quote);
        return;
    }
    for (char ch : value) {
        if (ch == '\r' || ch == '\n')
            ch = ' ';
        else if (ch == '`' && allQuotes)
            ch = '\'';
        out.push_back(ch);
    }
    out.push_back(quote);
}

std::string QuoteValue(std::string_view value) {
    std::string out;
    AppendQuoted(out, value);
    return out;
}

bool WritePlaylistFile(const std::string& path, const RowStore& rows) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    LineWriter out(true);
    out.text().reserve(kFlushBytes + 64 * 1024);
    bool ok = true;
    auto flush = [&] {
        const std::string& text = out.text();
        if (ok && !text.empty())
            ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
                 static_cast<qint64>(text.size());
        out.text().clear();
    };
    out.Line(kHeaderLine);
    for (int row = 0; ok && row < rows.size(); ++row) {
        WriteItem(out, rows, row, row);
        if (out.text().size() >= kFlushBytes) flush();
    }
    out.Line(">");
    flush();
    if (!ok) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

void WritePlaylistMemory(const RowStore& rows, const std::vector<int>& selected,
                         std::string& text) {
    // Room for the whole text up front: copying many rows never moves what is written. The
    // count is an upper bound, so once the room is there, writing allocates nothing.
    size_t keyBytes = 0;
    for (int c = 0; c < kColumnCount; ++c) keyBytes += std::strlen(ColumnKey(c));
    constexpr size_t kPerCell = 4;   // space, two quotes, NUL
    constexpr size_t kPerItem = 48;  // item line and end line
    size_t bytes = 64;
    for (int row : selected) {
        bytes += keyBytes + kColumnCount * kPerCell + kPerItem;
        for (int c = 0; c < kColumnCount; ++c) bytes += rows.cell(row, c).size();
        if (RowFilePath(rows.cell(row, kPathCell)).size() < rows.cell(row, kPathCell).size())
            bytes += kRangeLineBytes;
    }
    LineWriter out(false);
    // The new memory is had before the old text is touched, so that a copy that cannot
    // have it leaves the old text whole. A small copy after a large one gives the large
    // buffer back instead of reusing it.
    if (text.capacity() >= bytes && text.capacity() <= 2 * bytes + 4096) {
        out.text() = std::move(text);
        out.text().clear();
    } else {
        out.text().reserve(bytes);
        // Tens of megabytes for a large copy, written once from start to end.
        kit::AdviseHugePages(out.text().data(), bytes);
    }
    out.Line(kHeaderLine);
    for (int row : selected) WriteItem(out, rows, row, row);
    out.Line(">");
    text = std::move(out.text());
}

std::string WritePlaylistMemory(const RowStore& rows, const std::vector<int>& selected) {
    std::string text;
    WritePlaylistMemory(rows, selected, text);
    return text;
}

}  // namespace playlist
