// The playlist text format: quoting, line and token reading, headers, round trips, and
// atomic replacement of the file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio_fixtures.h"
#include "comma_locale.h"
#include "playlist/cell_text.h"
#include "playlist/playlist_reader.h"
#include "playlist/playlist_writer.h"

namespace playlist {
namespace {

using quorvel::fixtures::TempDir;
using namespace std::string_literals;

// Opens in binary mode so that CR LF endings and NUL bytes reach the comparisons unchanged.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Column 0 is the TYPE key, and the reader makes no row for a block without TYPE, so every test
// row is given one in order to read back at all.
CellTexts RowWith(int column, const std::string& value) {
    CellTexts cells;
    cells[0] = "FLAC";
    cells[static_cast<size_t>(column)] = value;
    return cells;
}

struct ReadOutcome {
    bool header = false;
    std::vector<CellTexts> rows;
};

// Copies all kColumnCount cells of every stored row into plain texts, so that rows in a block can
// be compared with the rows the line reader hands over.
std::vector<CellTexts> TextsOf(const RowStore& rows) {
    std::vector<CellTexts> texts;
    for (int r = 0; r < rows.size(); ++r) {
        CellTexts& cells = texts.emplace_back();
        for (int c = 0; c < kColumnCount; ++c) cells[c] = rows.cell(r, c);
    }
    return texts;
}

// The playlist reads its files into row blocks; other readers take the rows' texts. Both
// must give the same rows, counts and verdict for every text.
ReadOutcome ReadFileBothWays(const std::string& path, ReadCounts* counts = nullptr) {
    // Reads the same file twice: once through ReadPlaylistLines, which hands over cell texts, and
    // once through ReadPlaylistRows, which fills row blocks. It requires the same header verdict
    // and the same rows from both, and also the same counts when the caller asks for them. The
    // texts from the first reader are returned uncut.
    FileLines lines;
    EXPECT_TRUE(lines.Open(path));
    ReadOutcome out;
    out.header = ReadPlaylistLines(
        lines,
        [&](std::vector<CellTexts>& rows) {
            for (auto& row : rows) out.rows.push_back(row);
            return true;
        },
        counts);
    // The first FileLines has already been read to its end, so the second reader needs a fresh
    // one.
    FileLines again;
    EXPECT_TRUE(again.Open(path));
    std::vector<CellTexts> stored;
    ReadCounts storeCounts;
    const bool storeHeader = ReadPlaylistRows(
        again,
        [&](RowStore& rows) {
            // Rows read from a file carry key 0.
            for (int r = 0; r < rows.size(); ++r) EXPECT_EQ(rows.key(r), 0);
            for (CellTexts& row : TextsOf(rows)) stored.push_back(std::move(row));
            return true;
        },
        &storeCounts);
    // A row block keeps each cell cut to its limit, as the playlist keeps every row.
    std::vector<CellTexts> kept = out.rows;
    // The texts are cut with CutUtf8 to each column's MaxCellBytes before the comparison. A cell
    // over its limit therefore has to match the block's cut copy, not the full text.
    for (CellTexts& row : kept)
        for (int c = 0; c < kColumnCount; ++c) row[c] = CutUtf8(row[c], MaxCellBytes(c));
    EXPECT_EQ(storeHeader, out.header);
    EXPECT_EQ(stored, kept);
    if (counts) {
        EXPECT_EQ(storeCounts.items, counts->items);
        EXPECT_EQ(storeCounts.rows, counts->rows);
        EXPECT_EQ(storeCounts.invalid, counts->invalid);
    }
    return out;
}

ReadOutcome ReadText(const std::string& text) {
    TempDir dir;
    Spit(dir.file("p.qpl"), text);
    return ReadFileBothWays(dir.file("p.qpl"));
}

// From the cases: a value is written bare unless it is empty, contains whitespace, or starts with
// one of the characters # ; " ' and `. Double quotes are used when the value has no double quote,
// otherwise single quotes, otherwise backticks, with inner backticks turned into apostrophes. CR
// and LF each become a space, so "\r\n" becomes two spaces.
TEST(PlaylistQuoting, ValuesAreQuotedOnlyWhenTheirTextNeedsIt) {
    struct Case {
        std::string value, written;
    } cases[] = {
        {"", "\"\""},
        {"plain", "plain"},
        {"a\"b'c`d", "a\"b'c`d"},  // quotes inside an unquoted token are ordinary
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", "`it's \"x\"`"},
        {"all \"three\" 'of' `them`", "`all \"three\" 'of' 'them'`"},
        {"#hash", "\"#hash\""},
        {";semi", "\";semi\""},
        {"'apos", "\"'apos\""},
        {"`back", "\"`back\""},
        {"\"dq", "'\"dq'"},
        {"line\r\nbreak", "\"line  break\""},
        {"lf\nonly", "\"lf only\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteValue(c.value), c.written) << c.value;
}

TEST(PlaylistFormat, EmptyPlaylistIsHeaderAndEndAndReadsBackEmpty) {
    TempDir dir;
    RowStore rows;
    ASSERT_TRUE(WritePlaylistFile(dir.file("e.qpl"), rows));
    // Even with no rows, the file has the version header and the closing ">", each ending in CR
    // LF.
    EXPECT_EQ(Slurp(dir.file("e.qpl")), "<QUORVEL_PLAYLIST 0.3\r\n>\r\n");
    ReadOutcome read = ReadText(Slurp(dir.file("e.qpl")));
    EXPECT_TRUE(read.header);
    EXPECT_TRUE(read.rows.empty());
}

// Each cell is filled with "v" and its column number, which exposes the key order: TYPE is column
// 0 and COMMENT is column 17. Column 9 is BITRATE, and its value contains a space so that it must
// be quoted.
TEST(PlaylistFormat, FileFormIsIndentedByDepthWithKeysInColumnOrder) {
    TempDir dir;
    RowStore rows;
    CellTexts cells;
    for (int c = 0; c < kColumnCount; ++c) cells[static_cast<size_t>(c)] = "v" + std::to_string(c);
    cells[9] = "320 kbit/s";
    rows.append(cells, 0);
    ASSERT_TRUE(WritePlaylistFile(dir.file("one.qpl"), rows));
    const std::string expected =
        "<QUORVEL_PLAYLIST 0.3\r\n"
        "  <PLAYLIST_ITEM 0\r\n"
        "    TYPE v0\r\n    INDEX v1\r\n    TITLE v2\r\n    ARTIST v3\r\n    ALBUM v4\r\n"
        "    LENGTH v5\r\n    GENRE v6\r\n    TRACK v7\r\n    YEAR v8\r\n"
        "    BITRATE \"320 kbit/s\"\r\n    CHANNELS v10\r\n    SAMPLERATE v11\r\n"
        "    FILENAME v12\r\n    FILEEXTENSION v13\r\n    FILESIZE v14\r\n    SHA v15\r\n"
        "    FILEPATH v16\r\n    COMMENT v17\r\n"
        "  >\r\n"
        ">\r\n";
    EXPECT_EQ(Slurp(dir.file("one.qpl")), expected);
}

TEST(PlaylistFormat, OddValuesSurviveARoundTrip) {
    const std::string odd[] = {
        "",
        " leading and trailing ",
        "#not a comment",
        ";nor this",
        "\"quoted\"",
        "it's",
        "`tick`",
        "mixed \"double\" and 'single'",
        "Ünïcödé ☃ 日本語",
        "a\tb",
        std::string(2047, 'x'),
    };
    TempDir dir;
    RowStore rows;
    for (size_t i = 0; i < std::size(odd); ++i)
        rows.append(RowWith(2 + static_cast<int>(i % 15), odd[i]), 0);
    ASSERT_TRUE(WritePlaylistFile(dir.file("odd.qpl"), rows));
    ReadOutcome read = ReadText(Slurp(dir.file("odd.qpl")));
    ASSERT_TRUE(read.header);
    ASSERT_EQ(read.rows.size(), std::size(odd));
    for (size_t i = 0; i < std::size(odd); ++i) {
        for (int c = 0; c < kColumnCount; ++c) {
            if (c == 1) continue;  // "#" is numbered by the playlist, not read
            EXPECT_EQ(read.rows[i][static_cast<size_t>(c)], rows.cell(static_cast<int>(i), c))
                << "row " << i << " column " << c;
        }
    }
}

TEST(PlaylistFormat, ValuesThatCannotRoundTripChangeOnlyAsDocumented) {
    TempDir dir;
    RowStore rows;
    // Shows the two lossy cases. Each CR or LF becomes a space, and a value holding all three
    // quote marks is wrapped in backticks with its own backtick turned into an apostrophe.
    rows.append(RowWith(2, "cr\rlf\nend"), 0);
    rows.append(RowWith(2, "all \" ' ` three"), 0);
    ASSERT_TRUE(WritePlaylistFile(dir.file("x.qpl"), rows));
    ReadOutcome read = ReadText(Slurp(dir.file("x.qpl")));
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0][2], "cr lf end");
    EXPECT_EQ(read.rows[1][2], "all \" ' ' three");
}

// A version is accepted when the C library reads it as a number of at least 0.3. Trailing text
// ("0.3beta"), a quoted version, a decimal comma, a lower-case tag and a single leading byte-order
// mark are all tolerated. A missing, empty, negative or NaN version is refused, and so is a lower
// value such as 0.29.
TEST(PlaylistFormat, HeaderVersionDecidesWhetherTheFileIsRead) {
    struct Case {
        std::string header;
        bool accepted;
    } cases[] = {
        {"<QUORVEL_PLAYLIST 0.3", true},
        {"<QUORVEL_PLAYLIST 0,3", true},
        {"<QUORVEL_PLAYLIST 1.0", true},
        {"<quorvel_playlist 0.3", true},
        {"<QUORVEL_PLAYLIST \"0.5\"", true},
        {"<QUORVEL_PLAYLIST 0.3beta", true},
        {"<QUORVEL_PLAYLIST 0.29", false},
        {"<QUORVEL_PLAYLIST text", false},
        {"<QUORVEL_PLAYLIST", false},
        {"<QUORVEL_PLAYLIST \"\"", false},
        {"<QUORVEL_PLAYLIST -1", false},
        {"<OTHER_FORMAT 1.0", false},
        {"\xEF\xBB\xBF<QUORVEL_PLAYLIST 0.3", true},               // a byte-order mark is skipped
        {"\xEF\xBB\xBF\xEF\xBB\xBF<QUORVEL_PLAYLIST 0.3", false},  // but only one
        {"<QUORVEL_PLAYLIST 0x1", true},    // the C library reads hexadecimal
        {"<QUORVEL_PLAYLIST 1e999", true},  // and overflows to infinity
        {"<QUORVEL_PLAYLIST 3e-1", true},
        {"<QUORVEL_PLAYLIST nan", false},
    };
    for (const Case& c : cases) {
        ReadOutcome read = ReadText(
            c.header + "\r\n<PLAYLIST_ITEM 0\r\nTYPE MP3\r\nFILEPATH /a.mp3\r\n>\r\n>\r\n");
        EXPECT_EQ(read.header, c.accepted) << c.header;
        EXPECT_EQ(read.rows.size(), c.accepted ? 1u : 0u) << c.header;
    }
}

TEST(PlaylistFormat, VersionAndCellsIgnoreADecimalCommaLocale) {
    ASSERT_TRUE(quorvel::test_support::UseCommaLocale());
    // 52429 bytes is 52429 / 1048576, about 0.05 MB. The point is a "." separator even in a comma
    // locale, and sample rates are written as whole numbers.
    EXPECT_EQ(FormatFileSize(52429), "0.05 MB");
    EXPECT_EQ(FormatSampleRate(48000), "48000 Hz");
    EXPECT_TRUE(ReadText("<QUORVEL_PLAYLIST 0.3\n").header);
    EXPECT_FALSE(ReadText("<QUORVEL_PLAYLIST 0.29\n").header);
    EXPECT_TRUE(ReadText("<QUORVEL_PLAYLIST 0,5\n").header);
    // Returns to the C locale so that later tests format and parse numbers as usual.
    quorvel::test_support::UseCLocale();
}

// The second header announces 0.1. Reading stops there, yet the file still counts as having a
// valid header and the MP3 row read before it is kept.
TEST(PlaylistFormat, ALaterBadHeaderStopsReadingButKeepsEarlierRows) {
    ReadOutcome read = ReadText(
        "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n>\n"
        "<QUORVEL_PLAYLIST 0.1\n<PLAYLIST_ITEM 1\nTYPE FLAC\n>\n>\n");
    EXPECT_TRUE(read.header);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0], "MP3");
}

// From the cases: keys and tags ignore case and indentation, and blank lines are skipped. Only a
// value's first token is used, and "#" starts a comment. A line with an unclosed quote is skipped.
// Keys before TYPE are dropped, a block without TYPE makes no row, and unknown keys and tags are
// ignored.
TEST(PlaylistFormat, LooseHandWrittenFilesReadAsTheWrittenForm) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> titles;  // one per row
    } cases[] = {
        {"lower-case keys, tabs, LF only",
         "<quorvel_playlist 0.3\n\t<playlist_item 0\n\t\ttype MP3\n\t\ttitle Song\n\t>\n>\n",
         {"Song"}},
        {"blank lines and CR LF",
         "\r\n<QUORVEL_PLAYLIST 0.3\r\n\r\n  <PLAYLIST_ITEM 7\r\n"
         "TYPE MP3\r\n\r\n   TITLE x\r\n>\r\n>",
         {"x"}},
        {"comment after a value",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n"
         "TITLE kept # dropped\n>\n>\n",
         {"kept"}},
        {"several tokens keep the first",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n"
         "TITLE hello world\n>\n>\n",
         {"hello"}},
        {"unclosed quote skips the line",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n"
         "TITLE good\nTITLE \"unclosed\n>\n>\n",
         {"good"}},
        {"missing value reads empty",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n"
         "TITLE\n>\n>\n",
         {""}},
        {"quote closes mid-token",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n"
         "TITLE \"a\"b\n>\n>\n",
         {"a"}},
        {"keys before TYPE set nothing",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTITLE lost\n"
         "TYPE MP3\n>\n>\n",
         {""}},
        {"block without TYPE makes no row",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTITLE none\nFILEPATH /x\n>\n"
         "<PLAYLIST_ITEM 1\nTYPE MP3\nTITLE one\n>\n>\n",
         {"one"}},
        {"empty quoted key is an unknown key",
         "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n\"\" x\nTITLE t\n`` y\n>\n>\n",
         {"t"}},
        {"unknown keys and tags are ignored",
         "<QUORVEL_PLAYLIST 0.3\n<EXTRA\nRATING 5\n>\n"
         "<PLAYLIST_ITEM 0\nTYPE MP3\nTITLE t\nRATING 5\n>\n>\n",
         {"t"}},
    };
    for (const Case& c : cases) {
        ReadOutcome read = ReadText(c.text);
        EXPECT_TRUE(read.header) << c.name;
        ASSERT_EQ(read.rows.size(), c.titles.size()) << c.name;
        for (size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(read.rows[i][2], c.titles[i]) << c.name;
    }
}

// Of the 3000 items, those with i % 7 == 0 repeat TYPE and so add a second row, which comes to 429
// extra rows. Those with i % 11 == 0 carry an unclosed GENRE line, 273 items, which matches the
// invalid count.
TEST(PlaylistFormat, ALongPlaylistReadsTheSameIntoRowBlocks) {
    // Enough long rows to fill several of the reader's blocks of memory, with cells cut at
    // their limit inside a character, blocks of two rows, image tracks with their bounds, a
    // bound that does not read, and lines without their closing quote.
    std::string text = "<QUORVEL_PLAYLIST 0.3\r\n";
    std::string longArtist;
    while (longArtist.size() < kMaxCellBytes + 8) longArtist += "\xC3\xA9";
    for (int i = 0; i < 3000; ++i) {
        text += "  <PLAYLIST_ITEM " + std::to_string(i) + "\r\n    TYPE FLAC\r\n";
        // Titles are 1200 to 1249 bytes of one letter, cycling from "a" through "z", so every item
        // has a different length and letter.
        text += "    TITLE \"" + std::string(1200 + i % 50, 'a' + i % 26) + "\"\r\n";
        if (i % 9 == 0) text += "    ARTIST " + longArtist + "\r\n";
        text += "    FILEPATH \"/music/album " + std::to_string(i / 12) + "/track.flac\"\r\n";
        // Every fifth item gets cue bounds in nanosecond-sized numbers. Every tenth item has an
        // end of "later", which does not read as a number.
        if (i % 5 == 0)
            text += "    CUE_START " + std::to_string(i * 1000000000LL) + "\r\n    CUE_END " +
                    (i % 10 == 0 ? "later" : std::to_string((i + 1) * 1000000000LL)) + "\r\n";
        if (i % 7 == 0) text += "    TYPE MP3\r\n    TITLE second\r\n";
        if (i % 11 == 0) text += "    GENRE \"unclosed\r\n";
        text += "  >\r\n";
    }
    text += ">\r\n";
    TempDir dir;
    Spit(dir.file("p.qpl"), text);
    ReadCounts counts;
    ReadOutcome read = ReadFileBothWays(dir.file("p.qpl"), &counts);
    EXPECT_TRUE(read.header);
    EXPECT_EQ(counts.items, 3000u);
    EXPECT_EQ(counts.rows, 3000u + 429u);
    EXPECT_EQ(counts.invalid, 273u);
    ASSERT_EQ(read.rows.size(), 3429u);
    EXPECT_EQ(read.rows[1][2], std::string(1200, 'a'));
    // Item 0 has title "a" repeated 1200 times (1200 + 0 % 50 bytes of "a" + 0), followed by the
    // second TYPE block titled "second". Its later row is read first, at index 0, and the
    // 1200-character title follows at index 1.
    EXPECT_EQ(read.rows[0][2], "second");  // the block's later row stands above
}

TEST(PlaylistFormat, ARowSinkThatStopsEndsTheReadingAlike) {
    std::string text = "<QUORVEL_PLAYLIST 0.3\n";
    for (int i = 0; i < 2000; ++i)
        text += "<PLAYLIST_ITEM\nTYPE MP3\nTITLE t" + std::to_string(i) + "\n>\n";
    text += ">\n";
    TempDir dir;
    Spit(dir.file("p.qpl"), text);
    FileLines lines, again;
    ASSERT_TRUE(lines.Open(dir.file("p.qpl")));
    ASSERT_TRUE(again.Open(dir.file("p.qpl")));
    size_t texts = 0, blocks = 0;
    ReadCounts textCounts, blockCounts;
    // Each sink returns false as soon as it has been handed any rows. Reading ends early, and both
    // readers must stop after the same number of rows and report the same counts.
    ReadPlaylistLines(
        lines, [&](std::vector<CellTexts>& rows) { return (texts += rows.size()) == 0; },
        &textCounts);
    ReadPlaylistRows(
        again, [&](RowStore& rows) { return (blocks += static_cast<size_t>(rows.size())) == 0; },
        &blockCounts);
    EXPECT_GT(texts, 0u);
    EXPECT_LT(texts, 2000u);
    EXPECT_EQ(blocks, texts);
    EXPECT_EQ(blockCounts.rows, textCounts.rows);
    EXPECT_EQ(blockCounts.items, textCounts.items);
    // When the sink stops the reading, the row-block reader's counts report that rows were lost.
    EXPECT_TRUE(blockCounts.lost());
}

// A key line before any header makes the whole file unreadable, even though a valid header and
// item follow.
TEST(PlaylistFormat, KeyLineBeforeAnyHeaderRejectsTheFile) {
    ReadOutcome read =
        ReadText("TITLE x\n<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\n>\n>\n");
    EXPECT_FALSE(read.header);
    EXPECT_TRUE(read.rows.empty());
}

TEST(PlaylistFormat, OverlongLineIsCutAndItsRestReadAsTheNextLine) {
    // The rest of the long line begins with a key line of its own.
    std::string title(kMaxLineBytes - 6, 'x');
    std::string text =
        "<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\nTITLE " + title + "ALBUM rest\n>\n>\n";
    ReadOutcome read = ReadText(text);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_TRUE(read.rows[0][2] == title) << read.rows[0][2].size();
    EXPECT_EQ(read.rows[0][4], "rest");
}

TEST(PlaylistMemoryForm, LinesEndInNulWithoutIndentationAndReadBack) {
    RowStore rows;
    rows.append(RowWith(2, "first"), 0);
    rows.append(RowWith(2, "second one"), 1);
    rows.append(RowWith(2, "third"), 2);
    // Only rows 0 and 2 are written, and the second item is numbered 2 in its block header.
    std::string text = WritePlaylistMemory(rows, {0, 2});
    // The "s" suffix keeps the embedded NULs, which a plain string literal would end at.
    const std::string start = "<QUORVEL_PLAYLIST 0.3\0<PLAYLIST_ITEM 0\0TYPE FLAC\0"s;
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_NE(text.find("<PLAYLIST_ITEM 2\0"s), std::string::npos);
    // No " TYPE" anywhere means that no key line is indented.
    EXPECT_EQ(text.find(' ' + std::string("TYPE")), std::string::npos);
    EXPECT_EQ(text.back(), '\0');

    MemoryLines lines(text);
    std::vector<std::string> titles;
    EXPECT_TRUE(ReadPlaylistLines(lines, [&](std::vector<CellTexts>& got) {
        for (auto& row : got) titles.push_back(row[2]);
        return true;
    }));
    EXPECT_EQ(titles, (std::vector<std::string>{"first", "third"}));
}

// Unlike the file form, the memory form drops the rest of an overlong line. The title is cut to
// kMaxLineBytes - 6 bytes and ALBUM stays empty.
TEST(PlaylistMemoryForm, OverlongLineIsCutAndItsRestSkipped) {
    std::string text = "<QUORVEL_PLAYLIST 0.3\0<PLAYLIST_ITEM 0\0TYPE MP3\0TITLE "s +
                       std::string(kMaxLineBytes, 'y') + "ALBUM lost\0>\0>\0"s;
    MemoryLines lines(text);
    std::vector<CellTexts> got;
    ReadPlaylistLines(lines, [&](std::vector<CellTexts>& rows) {
        got = rows;
        return true;
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0][2] == std::string(kMaxLineBytes - 6, 'y')) << got[0][2].size();
    EXPECT_EQ(got[0][4], "");
}

TEST(PlaylistFormat, WriteThatFailsMidwayReportsFailureAndKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir.file("keep.qpl");
    RowStore small;
    small.append(RowWith(2, "old"), 0);
    ASSERT_TRUE(WritePlaylistFile(path, small));
    const std::string before = Slurp(path);

    RowStore big;
    // 5000 rows of long titles are far more than the 64 KiB allowed below, so the write must fail
    // partway through.
    for (int i = 0; i < 5000; ++i)
        big.append(RowWith(2, "a new and longer title " + std::to_string(i)), i);
    // A file size limit makes the writes fail as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // POSIX sends SIGXFSZ when a write goes past the file size limit, and the default action ends
    // the process. Ignoring the signal makes the write return an error instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool written = WritePlaylistFile(path, big);
    // The old limit and signal handler are restored before any assertion, so a failing check
    // cannot leave them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Slurp(path), before);
    // No temporary file is left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// The parent folders are not created, so the file cannot be opened for writing.
TEST(PlaylistFormat, WriteToAMissingFolderFails) {
    TempDir dir;
    RowStore rows;
    EXPECT_FALSE(WritePlaylistFile(dir.file("no/such/folder/p.qpl"), rows));
}

TEST(PlaylistFormat, UnreadableFileCannotBeOpened) {
    TempDir dir;
    FileLines lines;
    EXPECT_FALSE(lines.Open(dir.file("missing.qpl")));
}

}  // namespace
}  // namespace playlist
