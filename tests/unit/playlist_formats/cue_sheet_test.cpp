// Cue sheets as rippers and taggers write them, and as they arrive damaged: a table of sheets
// read into tracks, then the file names a sheet may give for its image.
#include "playlist/formats/cue_sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace {

namespace fs = std::filesystem;
namespace pf = playlist::formats;

// A track as "number|file|title|performer|songwriter|isrc|date|genre|start|end", its file
// relative to `folder`.
std::string Describe(const pf::CueTrack& t, const std::string& folder) {
    // Folder-relative names make the expected rows independent of the folder passed in; the prefix
    // must be followed by a slash, so other absolute names such as "/abs/c.wav" come through
    // whole.
    std::string file = t.file;
    if (file.starts_with(folder + "/")) file.erase(0, folder.size() + 1);
    // An end of 0 is what the last track of each FILE gets in the rows below, while earlier tracks
    // end where the next kept track starts.
    return std::to_string(t.number) + "|" + file + "|" + t.title + "|" + t.performer + "|" +
           t.songwriter + "|" + t.isrc + "|" + t.date + "|" + t.genre + "|" +
           std::to_string(t.startNs) + "|" + std::to_string(t.endNs);
}

// One row of the table. An empty `tracks` list marks a sheet that ParseCueSheet must refuse with
// an error text.
struct SheetCase {
    const char* name;
    std::string bytes;
    std::string album;                // "title|performer|date|genre"; unused when no tracks
    std::vector<std::string> tracks;  // Describe(); none: the sheet is refused
};

// Times are minutes:seconds:frames at 75 frames a second, given in nanoseconds rounded to the
// nearest. For example, 00:02:37 is 2*75+37 = 187 frames, 187/75 s = 2493333333 ns, and 01:00:74
// is 4574 frames = 60986666667 ns.
std::vector<SheetCase> Sheets() {
    std::vector<SheetCase> cases;
    // Track 1 ends at track 2's INDEX 01, not at its INDEX 00 pregap. Album PERFORMER, DATE and
    // GENRE fill the tracks that give none, and track 3's REM lines replace them. REM COMMENT and
    // FLAGS leave no trace in the rows.
    cases.push_back({"one image, pregap, REM at both levels",
                     "REM GENRE Rock\nREM DATE 1999\nREM COMMENT \"ExactAudioCopy\"\n"
                     "PERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"image.flac\" WAVE\n"
                     "  TRACK 01 AUDIO\n    TITLE \"One\"\n    ISRC GBAYE0000001\n"
                     "    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n"
                     "    SONGWRITER \"Writer\"\n    FLAGS DCP\n"
                     "    INDEX 00 00:02:00\n    INDEX 01 00:02:37\n"
                     "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    REM DATE 2001\n"
                     "    REM GENRE \"Jazz Fusion\"\n    INDEX 01 01:00:74\n",
                     "The Album|The Band|1999|Rock",
                     {"1|image.flac|One|The Band||GBAYE0000001|1999|Rock|0|2493333333",
                      "2|image.flac|Two|Guest|Writer||1999|Rock|2493333333|60986666667",
                      "3|image.flac|Three|The Band|||2001|Jazz Fusion|60986666667|0"}});
    // Track 3's INDEX 00 lies in a.wav, but its INDEX 01 follows FILE b.wav, so it reads as b.wav
    // from 0. Track 2 runs to the end of a.wav (end 0), pregap included.
    cases.push_back(
        {"several FILE lines, a pregap left in the file before",
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "TRACK 02 AUDIO\nINDEX 01 00:10:00\nTRACK 03 AUDIO\nINDEX 00 00:30:00\n"
         "FILE \"b.wav\" WAVE\nINDEX 01 00:00:00\nTRACK 04 AUDIO\nINDEX 01 00:20:00\n"
         "FILE \"/abs/c.wav\" WAVE\nTRACK 05 AUDIO\nINDEX 01 00:00:00\n",
         "|||",
         {"1|a.wav|||||||0|10000000000", "2|a.wav|||||||10000000000|0",
          "3|b.wav|||||||0|20000000000", "4|b.wav|||||||20000000000|0", "5|/abs/c.wav|||||||0|0"}});
    // The bytes E9 and E0 are not valid UTF-8, so the text is read as Latin-1. The lines end only
    // in CR.
    cases.push_back(
        {"Latin-1 with lone CR",
         "TITLE \"Caf\xE9\"\rFILE \"x.wav\" WAVE\rTRACK 01 AUDIO\rTITLE \"D\xE9j\xE0\"\r"
         "INDEX 01 00:00:00\r",
         "Café|||",
         {"1|x.wav|Déjà||||||0|0"}});
    // The byte-order mark is dropped, not kept in the title. 00:00:01 is one frame, 1/75 s =
    // 13333333 ns.
    cases.push_back({"UTF-8 with a byte-order mark and CRLF",
                     "\xEF\xBB\xBFPERFORMER \"Ünïcödé\"\r\nFILE \"é.flac\" WAVE\r\n"
                     "TRACK 01 AUDIO\r\nTITLE \"日本\"\r\nINDEX 01 00:00:01\r\n",
                     "|Ünïcödé||",
                     {"1|é.flac|日本|Ünïcödé|||||13333333|0"}});
    // The bytes are empty here; the test swaps in Utf16Sheet() for this row, chosen by the name's
    // prefix.
    cases.push_back({"UTF-16 with a byte-order mark", "", "T|||", {"1|u.wav|é||||||0|0"}});
    // The unquoted file name keeps its inner space and loses only the trailing type word. A track
    // number without a leading zero and "0:1:0" (one second) are accepted.
    cases.push_back({"unquoted values and lower-case keywords",
                     "title Hello World\nfile my image.flac wave\ntrack 1 audio\n"
                     "performer Some One\nindex 1 0:1:0\n",
                     "Hello World|||",
                     {"1|my image.flac||Some One|||||1000000000|0"}});
    // The MODE1 data track gives no row, and the audio track keeps its number 2 and its 120 s
    // start.
    cases.push_back({"a data track first (enhanced CD), a FILE without type",
                     "FILE image.bin\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                     "TRACK 02 AUDIO\nINDEX 01 02:00:00\n",
                     "|||",
                     {"2|image.bin|||||||120000000000|0"}});
    // In the expected rows, track 2 (only INDEX 00), track 4 (a start before track 3's), track 5
    // (a start equal to it), track 6 (negative minutes) and track 7 (overflowing minutes) are
    // gone. Track 3's out-of-range 00:61:00 is passed over for its later INDEX 01. The unclosed
    // quote runs to the line's end.
    cases.push_back({"damaged: junk, a track without INDEX 01, times going backwards, bad times",
                     "garbage line \x01\x02\nFILE \"d.wav\" WAVE\nTRACK 01 AUDIO\n"
                     "TITLE \"Unclosed\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:05:00\n"
                     "TRACK 03 AUDIO\nINDEX 01 00:61:00\nINDEX 01 00:10:00\n"
                     "TRACK 04 AUDIO\nINDEX 01 00:09:74\nTRACK 05 AUDIO\nINDEX 01 00:10:00\n"
                     "TRACK 06 AUDIO\nINDEX 01 -1:00:00\nINDEX\nTRACK\nTRACK 07 AUDIO\n"
                     "INDEX 01 99999999999999999999:00:00\nTRACK 08 AUDIO\nINDEX 01 00:20:00\n",
                     "|||",
                     {"1|d.wav|Unclosed||||||0|10000000000",
                      "3|d.wav|||||||10000000000|20000000000", "8|d.wav|||||||20000000000|0"}});
    cases.push_back({"empty", "", "", {}});
    cases.push_back({"only blank lines and comments", "\n\r\n  \nREM nothing\n", "", {}});
    cases.push_back({"tracks before any FILE line", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "", {}});
    // With its only track a data track, the sheet has no audio track left to give and is refused.
    cases.push_back({"only a data track",
                     "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
                     "",
                     {}});
    // The explicit length keeps the embedded NUL bytes, which the const char* constructor would
    // stop at.
    cases.push_back({"binary junk", std::string("\0\xFF\xFE\x80\n\0\0TRACK", 13), "", {}});
    return cases;
}

// Encodes the sheet as UTF-16 little-endian behind the FF FE byte-order mark. Every character here
// is a single UTF-16 unit, é included.
std::string Utf16Sheet() {
    const std::u16string text =
        u"TITLE \"T\"\nFILE \"u.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"é\"\n"
        u"INDEX 01 00:00:00\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first, then high, as little-endian requires.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST(CueSheetTest, SheetsReadAsTheirAudioTracks) {
    const std::string folder = "/music/rips";
    // The case is taken by copy so that its bytes can be replaced for the UTF-16 row.
    for (SheetCase c : Sheets()) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name).starts_with("UTF-16")) c.bytes = Utf16Sheet();
        std::string error;
        // The folder need not exist: parsing only uses it to place relative file names, which
        // Describe then strips again.
        const std::optional<pf::CueSheet> sheet = pf::ParseCueSheet(c.bytes, folder, &error);
        if (c.tracks.empty()) {
            EXPECT_FALSE(sheet);
            EXPECT_FALSE(error.empty());
            continue;
        }
        // An assertion rather than an expectation, since the lines after it dereference `sheet`.
        ASSERT_TRUE(sheet) << error;
        EXPECT_EQ(sheet->title + "|" + sheet->performer + "|" + sheet->date + "|" + sheet->genre,
                  c.album);
        std::vector<std::string> tracks;
        for (const pf::CueTrack& t : sheet->tracks) tracks.push_back(Describe(t, folder));
        EXPECT_EQ(tracks, c.tracks);
    }
}

// Players turn a track's start into a sample position: the nanoseconds of any frame time
// must give back that frame's first sample at the common rates.
TEST(CueSheetTest, StartsRoundBackToTheExactSample) {
    // 999 minutes goes past a CD's length, to check that large starts keep their precision.
    for (const char* time : {"00:00:01", "00:00:74", "03:59:37", "79:59:74", "999:59:73"}) {
        const std::string text =
            std::string("FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 ") + time + "\n";
        const std::optional<pf::CueSheet> sheet = pf::ParseCueSheet(text, "/m", nullptr);
        ASSERT_TRUE(sheet) << time;
        int m = 0, s = 0, f = 0;
        ASSERT_EQ(std::sscanf(time, "%d:%d:%d", &m, &s, &f), 3);
        const int64_t frames = (int64_t{m} * 60 + s) * 75 + f;
        for (int64_t rate :
             {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000}) {
            const auto sample = static_cast<int64_t>(
                std::llround(static_cast<double>(sheet->tracks[0].startNs) * rate / 1e9));
            // The frame's own sample, or the nearest where a frame is no whole number of
            // samples (8 and 32 kHz).
            EXPECT_EQ(sample, (frames * rate * 2 + 75) / 150) << time << " at " << rate;
        }
    }
}

TEST(CueSheetTest, HugeSheetIsRefused) {
    std::string text = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // The valid sheet is padded past the limit by its own header length. That shows the size alone
    // decides, whatever the content.
    text.append(pf::kCueSheetSizeLimit, ' ');
    std::string error;
    EXPECT_FALSE(pf::ParseCueSheet(text, "/m", &error));
    EXPECT_FALSE(error.empty());
}

class CueFileTest : public ::testing::Test {
  protected:
    // Binary mode keeps the bytes as given, with no newline translation.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file(name);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Writes a one-track sheet into album/ whose FILE line is `fileLine` and returns where
    // ReadCueFile placed its image. On failure it gives "".
    std::string Image(const std::string& fileLine) {
        const std::string cue = Write("album/sheet.cue", "FILE " + fileLine +
                                                             " WAVE\nTRACK 01 AUDIO\n"
                                                             "INDEX 01 00:00:00\n");
        std::string error;
        const std::optional<pf::CueSheet> sheet = pf::ReadCueFile(cue, &error);
        // EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT_* returns from the function and
        // cannot be used in one that returns a string.
        EXPECT_TRUE(sheet) << error;
        return sheet ? sheet->tracks.front().file : "";
    }
    quorvel::fixtures::TempDir dir_;
};

// The FILE line names the image as the ripper saw it; the image found is the one beside the
// sheet.
TEST_F(CueFileTest, FileNamesResolveToTheImageBesideTheSheet) {
    Write("album/image.flac", "x");
    Write("album/CD1/disc.wv", "x");
    Write("album/other.wav", "x");
    Write("album/other.flac", "x");
    const std::string album = dir_.file("album");
    struct Case {
        std::string fileLine;
        std::string expected;
    };
    // A Windows absolute path is matched by its file name beside the sheet, and backslashes become
    // folder separators. A missing name gives way to an existing file with the same stem, unless
    // the named file exists. With neither, the named path is kept.
    const std::vector<Case> cases = {
        {"\"image.flac\"", album + "/image.flac"},
        {"\"./sub/../image.flac\"", album + "/image.flac"},
        {"\"C:\\Rips\\The Album\\image.flac\"", album + "/image.flac"},
        {"\"CD1\\disc.wv\"", album + "/CD1/disc.wv"},
        {"\"image.wav\"", album + "/image.flac"},  // re-encoded since
        {"\"other.wav\"", album + "/other.wav"},   // the named file wins when it is there
        {"\"" + album + "/image.flac\"", album + "/image.flac"},
        {"\"gone.wav\"", album + "/gone.wav"},  // missing: the caller tells the user
    };
    for (const Case& c : cases) EXPECT_EQ(Image(c.fileLine), c.expected) << c.fileLine;
}

TEST_F(CueFileTest, UnreadableFilesAreRefused) {
    std::string error;
    EXPECT_FALSE(pf::ReadCueFile(dir_.file("missing.cue"), &error));
    EXPECT_FALSE(error.empty());
    fs::create_directories(dir_.file("folder.cue"));
    EXPECT_FALSE(pf::ReadCueFile(dir_.file("folder.cue"), &error));
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it would hang here.
    ASSERT_EQ(::mkfifo(dir_.file("pipe.cue").c_str(), 0600), 0);
    EXPECT_FALSE(pf::ReadCueFile(dir_.file("pipe.cue"), &error));  // and does not wait
    // One byte over the limit, to show the limit itself is the largest size accepted.
    const std::string big = Write("big.cue", std::string(pf::kCueSheetSizeLimit + 1, '\n'));
    // Cleared so that the message checked is the one this call wrote.
    error.clear();
    EXPECT_FALSE(pf::ReadCueFile(big, &error));
    EXPECT_EQ(error, "The cue sheet is too large.");
}

}  // namespace
