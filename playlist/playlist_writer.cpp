#include "playlist/playlist_writer.h"

#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <cstring>

namespace playlist {

namespace {

constexpr size_t kFlushBytes = 256 * 1024;

bool NeedsQuotes(std::string_view value) {
    if (value.empty()) return true;
    char first = value.front();
    if (first == '"' || first == '#' || first == '\'' || first == ';' || first == '`') return true;
    return value.find_first_of(" \t\r\n") != std::string_view::npos;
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

void WriteItem(LineWriter& out, const RowStore& rows, int row, int number) {
    char start[48];
    std::snprintf(start, sizeof start, "%s %d", kItemTag, number);
    out.Line(start);
    for (int c = 0; c < kColumnCount; ++c) {
        out.Begin(' ');
        out.text().append(ColumnKey(c));
        out.text().push_back(' ');
        AppendQuoted(out.text(), rows.cell(row, c));
        out.End();
    }
    out.Line(">");
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view value) {
    if (!NeedsQuotes(value)) {
        out.append(value);
        return;
    }
    bool hasDouble = value.find('"') != std::string_view::npos;
    bool hasSingle = value.find('\'') != std::string_view::npos;
    bool hasBack = value.find('`') != std::string_view::npos;
    char quote = !hasDouble ? '"' : !hasSingle ? '\'' : '`';
    out.push_back(quote);
    // Most values go in whole; only line breaks and backquotes inside backquotes change.
    if (value.find_first_of("\r\n") == std::string_view::npos &&
        !(hasDouble && hasSingle && hasBack)) {
        out.append(value);
        out.push_back(quote);
        return;
    }
    for (char ch : value) {
        if (ch == '\r' || ch == '\n')
            ch = ' ';
        else if (ch == '`' && hasDouble && hasSingle && hasBack)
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

std::string WritePlaylistMemory(const RowStore& rows, const std::vector<int>& selected) {
    LineWriter out(false);
    // Room for the whole text up front: copying many rows never moves what is written.
    size_t keyBytes = 0;
    for (int c = 0; c < kColumnCount; ++c) keyBytes += std::strlen(ColumnKey(c));
    constexpr size_t kPerCell = 4;   // space, two quotes, NUL
    constexpr size_t kPerItem = 48;  // item line and end line
    size_t bytes = 64;
    for (int row : selected) {
        bytes += keyBytes + kColumnCount * kPerCell + kPerItem;
        for (int c = 0; c < kColumnCount; ++c) bytes += rows.cell(row, c).size();
    }
    out.text().reserve(bytes);
    out.Line(kHeaderLine);
    for (int row : selected) WriteItem(out, rows, row, row);
    out.Line(">");
    return std::move(out.text());
}

}  // namespace playlist
