// Reading playlists in the text-block format (see playlist_writer.h for the layout).
//
// Lines are split by one of two line readers (the file form, and the in-memory form of
// copied tracks), then into tokens by the kit's line tokenizer. The reader turns
// "<PLAYLIST_ITEM" blocks into rows of 18 cells; it never touches the playlist itself but
// hands finished rows to a sink, so it can run on any thread.
#pragma once

#include <QFile>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/row_store.h"

namespace playlist {

// Longest line text a reader returns; a longer line is cut. Room for a key and the longest
// cell (a whole path) quoted.
inline constexpr size_t kMaxLineBytes = 8191;

// A source of lines without their ends; the view is valid until the next call.
class LineSource {
  public:
    virtual ~LineSource() = default;
    virtual bool Next(std::string_view& line) = 0;
    // About how many bytes the lines hold together; 0 when unknown.
    virtual size_t bytes() const { return 0; }
};

// The file form: blank lines and indentation vanish, a line ends at LF, CR LF or a lone CR,
// and a line longer than kMaxLineBytes is cut there, its rest read as the next line. A
// UTF-8 byte-order mark at the start of the file is skipped.
class FileLines : public LineSource {
  public:
    // False when the file cannot be opened for reading.
    bool Open(const std::string& path);
    bool Next(std::string_view& line) override;
    size_t bytes() const override { return static_cast<size_t>(file_.size()); }

  private:
    bool Fill();

    QFile file_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool atStart_ = true;
};

// The in-memory form: a line ends at NUL or LF, NUL also counts as blank before a line, and
// a line longer than kMaxLineBytes is cut there with its rest skipped.
class MemoryLines : public LineSource {
  public:
    explicit MemoryLines(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line) override;
    size_t bytes() const override { return text_.size(); }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Tags and keys are compared without regard to ASCII case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// True when the version text of a "<QUORVEL_PLAYLIST" line is one this program reads:
// a decimal number (a comma counts as the decimal point) of at least 0.3.
bool VersionAccepted(std::string_view version);

// Receives finished rows in file order, several at a time, with cell 1 ("#") empty: the
// playlist numbers them. False stops reading (the playlist is going away).
using RowSink = std::function<bool(std::vector<CellTexts>& rows)>;

// The same as row blocks, with cell 1 empty and every key 0: the playlist numbers and keys
// them. The sink takes what it keeps of `rows`; the rest is dropped. False stops reading.
using StoreSink = std::function<bool(RowStore& rows)>;

// How much of a playlist text was read, for a caller that must not replace a text it did
// not read whole.
struct ReadCounts {
    size_t items = 0;    // "<PLAYLIST_ITEM" lines in the whole text, also past an old header
    size_t rows = 0;     // rows handed to the sink
    size_t invalid = 0;  // lines skipped as invalid (a quote without its closing quote)
    // True when some of the text's data did not reach the sink.
    bool lost() const { return rows < items || invalid > 0; }
};

// Reads the playlist text from `lines`. Returns true when a valid header was read. Stops at
// a key line before any valid header (nothing is handed to the sink then) and at a header
// line whose version is missing or too old (rows read before it stay handed over).
//
// Every row handed over starts at a "TYPE" line; the later key lines of its block fill its
// cells (the "INDEX" value is not used). Key lines that belong to no row are ignored.
// `counts`, when given, receives what was read of the text.
bool ReadPlaylistLines(LineSource& lines, const RowSink& sink, ReadCounts* counts = nullptr);
// The same, each row built straight in the store's memory: what the playlist reads.
bool ReadPlaylistRows(LineSource& lines, const StoreSink& sink, ReadCounts* counts = nullptr);

}  // namespace playlist
