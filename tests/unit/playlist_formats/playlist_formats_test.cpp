// Playlists of other programs as the tests write them by hand: every form of location (a
// relative path, an absolute one, file URIs with encoded spaces and UTF-8, Windows
// separators), every text form (CRLF, a byte-order mark, Latin-1, comments), entries that
// must be skipped, and documents that must be refused; then each writer's file read back.
#include "playlist/formats/playlist_formats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "playlist/foreign_playlists.h"

namespace {

namespace fs = std::filesystem;
namespace pf = playlist::formats;

class PlaylistFormatsTest : public ::testing::Test {
  protected:
    // The folder named folder.flac and the FIFO pipe.flac give entries that exist but are no
    // regular files, for the folders and notFiles counts.
    void SetUp() override {
        for (const char* name : {"a.flac", "b c.mp3", "Ünïcode é.flac", "café.flac", "#1.flac",
                                 "sub/d.flac", "sub/deeper/e.flac"})
            Touch(name);
        fs::create_directories(dir_.file("folder.flac"));
        ::mkfifo(dir_.file("pipe.flac").c_str(), 0600);
    }

    void Touch(const std::string& name) {
        fs::create_directories(fs::path(dir_.file(name)).parent_path());
        std::ofstream(dir_.file(name)) << "x";
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file(name);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The absolute path of a name in the test folder, as LoadPlaylistFile reports files.
    std::string At(const std::string& name) const { return dir_.file(name); }

    // The format LoadPlaylistFile detects is written to `format` and ignored here.
    pf::LoadedPlaylist Load(const std::string& path) {
        pf::Format format;
        return pf::LoadPlaylistFile(path, format);
    }

    quorvel::fixtures::TempDir dir_;
};

struct ReadCase {
    const char* name;                // the playlist's file name, in the test folder
    std::string bytes;               // "@" stands for the test folder
    std::vector<std::string> files;  // expected, relative to the test folder
    // Expected skip counts; most rows skip nothing and leave them 0.
    size_t web = 0, missing = 0, folders = 0, notFiles = 0;
};

// Searching resumes after the inserted folder, so an '@' inside the folder's own path is not
// replaced again.
std::string WithFolder(std::string text, const std::string& folder) {
    for (size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

// Each playlist is written under its own name, so the extension and the bytes together choose the
// format, as a user's file would.
TEST_F(PlaylistFormatsTest, EveryFormOfEntryResolvesToTheFileOrIsCountedAsSkipped) {
    // The first three rows use relative names, an absolute path, comments, blank lines, padding
    // spaces and each line ending; all are read to the same files.
    const std::vector<ReadCase> cases = {
        {"plain.m3u", "a.flac\nb c.mp3\n@/sub/d.flac\n", {"a.flac", "b c.mp3", "sub/d.flac"}},
        {"crlf comments.m3u",
         "# made by hand\r\n\r\n  a.flac  \r\n#EXTINF:3,x\r\nsub/d.flac\r\n",
         {"a.flac", "sub/d.flac"}},
        {"lone cr.m3u", "a.flac\rsub/d.flac\r", {"a.flac", "sub/d.flac"}},
        {"utf8.m3u8", "#EXTM3U\n#EXTINF:125,Artist - Title\nÜnïcode é.flac\n", {"Ünïcode é.flac"}},
        {"bom.m3u", "\xEF\xBB\xBF#EXTM3U\nÜnïcode é.flac\n", {"Ünïcode é.flac"}},
        {"utf8 no bom.m3u", "café.flac\n", {"café.flac"}},
        {"latin1.m3u", "caf\xE9.flac\n", {"café.flac"}},
        // An .m3u8 is UTF-8: the same byte is no "é" there.
        {"latin1.m3u8", "caf\xE9.flac\n", {}, 0, 1},
        {"uris.m3u8",
         "file://@/b%20c.mp3\nfile://localhost@/%C3%9Cn%C3%AFcode%20%C3%A9.flac\nfile:@/a.flac\n",
         {"b c.mp3", "Ünïcode é.flac", "a.flac"}},
        {"dots.m3u", "sub/../a.flac\n./sub/deeper/../d.flac\n", {"a.flac", "sub/d.flac"}},
        {"sub/up.m3u", "../a.flac\ndeeper/e.flac\n", {"a.flac", "sub/deeper/e.flac"}},
        {"windows.m3u", "sub\\deeper\\e.flac\n", {"sub/deeper/e.flac"}},
        {"skipped.m3u",
         "http://radio.example/stream\nhttps://x.example/a.flac\nfile://otherhost/a.flac\n"
         "gone.flac\nfolder.flac\npipe.flac\na.flac\nC:\\Music\\x.mp3\n",
         {"a.flac"},
         3,
         2,
         1,
         1},
        {"list.pls",
         "[playlist]\r\nFile2=b c.mp3\r\nTitle2=B\r\nLength2=9\r\nfile1 = a.flac\r\n"
         "File3=http://radio.example/\r\nTitle4=no file\r\nNumberOfEntries=3\r\nVersion=2\r\n",
         {"a.flac", "b c.mp3"},
         1},
        {"sections.pls",
         "File1=outside.flac\n[other]\nFile1=gone.flac\n[Playlist]\nFile1=café.flac\n",
         {"café.flac"}},
        {"latin1.pls", "[playlist]\nFile1=caf\xE9.flac\n", {"café.flac"}},
        {"list.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>t</title><trackList>"
         "<track><location>file://@/b%20c.mp3</location><title>B &amp; C</title></track>"
         "<track><title>no location</title></track>"
         "<track><location>sub/d.flac</location><location>a.flac</location></track>"
         "<track><location>%C3%9Cn%C3%AFcode%20%C3%A9.flac</location><extension "
         "application=\"x\"><location>gone</location></extension></track>"
         "<track><location>http://radio.example/</location></track>"
         "</trackList></playlist>",
         {"b c.mp3", "sub/d.flac", "Ünïcode é.flac"},
         1},
        // Without the XML declaration, and in another encoding the declaration names.
        {"latin1.xspf",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><playlist><trackList><track>"
         "<location>file://@/caf%C3%A9.flac</location><title>caf\xE9</title></track>"
         "</trackList></playlist>",
         {"café.flac"}},
        {"empty.m3u8", "#EXTM3U\n", {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // `@` in the bytes becomes the test folder before writing, so absolute entries point at
        // the fixture's files.
        const pf::LoadedPlaylist loaded = Load(Write(c.name, WithFolder(c.bytes, dir_.path())));
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        std::vector<std::string> expected;
        for (const std::string& file : c.files) expected.push_back(At(file));
        EXPECT_EQ(loaded.files, expected);
        EXPECT_EQ(loaded.skipped.webAddresses, c.web);
        EXPECT_EQ(loaded.skipped.missing, c.missing);
        EXPECT_EQ(loaded.skipped.folders, c.folders);
        EXPECT_EQ(loaded.skipped.notFiles, c.notFiles);
    }
}

TEST_F(PlaylistFormatsTest, ExtendedInformationIsReadWithTheLocations) {
    // ReadEntries keeps every location, the stream included, and counts nothing. Web addresses are
    // only dropped by LoadPlaylistFile.
    const pf::ReadResult m3u = pf::ReadEntries(
        "#EXTM3U\n#EXTINF:125 tvg-id=\"x\",Artist - Title, with comma\nx.flac\n"
        "#EXTINF:-1,Stream\nhttp://s/\n#EXTINF:junk\ny.flac\nz.flac\n",
        pf::Format::M3u8);
    ASSERT_EQ(m3u.entries.size(), 4u);
    // The title is all text after the first comma; the attributes before it are dropped.
    EXPECT_EQ(m3u.entries[0].title, "Artist - Title, with comma");
    EXPECT_EQ(m3u.entries[0].seconds, 125);
    EXPECT_EQ(m3u.entries[1].seconds, -1);
    EXPECT_EQ(m3u.entries[2].location, "y.flac");
    // An unreadable EXTINF still applies to the next entry, with length -1, which also marks
    // unknown lengths.
    EXPECT_EQ(m3u.entries[2].seconds, -1);
    // The information belongs to the next entry only.
    EXPECT_EQ(m3u.entries[3].title, "");

    const pf::ReadResult xspf = pf::ReadEntries(
        "<playlist><trackList><track><location>x</location><duration>61500</duration>"
        "<title>&lt;T&gt;</title></track></trackList></playlist>",
        pf::Format::Xspf);
    ASSERT_EQ(xspf.entries.size(), 1u);
    // XSPF durations are milliseconds, and 61500 gives 61 whole seconds.
    EXPECT_EQ(xspf.entries[0].seconds, 61);
    EXPECT_EQ(xspf.entries[0].title, "<T>");
}

TEST_F(PlaylistFormatsTest, DocumentsThatAreNoPlaylistOfTheirKindAreRefusedWithAReason) {
    // Builds nine levels of entities, each ten times the one before, so &lol9; would expand to
    // 10^9 copies of "lol". The expected reason shows it is refused at the document type.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        const std::string previous = i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        std::string repeated;
        for (int j = 0; j < 10; ++j) repeated += previous;
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + repeated + "\">\n";
    }
    laughs +=
        "]>\n<playlist><trackList><track><location>&lol9;</location></track></trackList>"
        "</playlist>\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // a part of the error text
    } cases[] = {
        {"unclosed.xspf", "<playlist><trackList><track><location>a.flac</track></playlist>",
         "not well-formed XML (line 1"},
        {"truncated.xspf", "<?xml version=\"1.0\"?><playlist><trackList><track><location>a.fl",
         "not well-formed XML"},
        {"laughs.xspf", laughs, "document type"},
        {"external.xspf", "<!DOCTYPE playlist SYSTEM \"http://example.invalid/x.dtd\"><playlist/>",
         "document type"},
        {"other.xspf", "<?xml version=\"1.0\"?><html><body/></html>", "not an XSPF playlist"},
        {"blank.xspf", "", "not well-formed XML"},
        {"nosection.pls", "File1=a.flac\n", "[playlist]"},
    };
    // A refused document reports no files at all, even when some of its locations could be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::LoadedPlaylist loaded = Load(Write(c.name, c.bytes));
        EXPECT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
        EXPECT_TRUE(loaded.files.empty());
    }
    // A playlist that is absent gets the fixed "cannot be read" text.
    const pf::LoadedPlaylist absent = Load(At("absent.m3u"));
    EXPECT_EQ(absent.error, "The file cannot be read.");
}

TEST_F(PlaylistFormatsTest, TheFirstBytesDecideTheFormatBeforeTheExtension) {
    const struct {
        const char* path;
        const char* head;
        pf::Format format;
    } cases[] = {
        {"x.txt", "#EXTM3U\n", pf::Format::M3u8},
        {"x.M3U", "#extm3u\n", pf::Format::M3u},
        {"x.m3u", "\xEF\xBB\xBF  [playlist]", pf::Format::Pls},
        {"x.dat", "<?xml version", pf::Format::Xspf},
        {"x.m3u8", "<QUORVEL_PLAYLIST 0.3", pf::Format::Qpl},
        {"x.XSPF", "", pf::Format::Xspf},
        {"x.Pls", "a.flac", pf::Format::Pls},
        {"x.qpl", "", pf::Format::Qpl},
        {"noext", "a.flac", pf::Format::Qpl},
    };
    // With a head that decides nothing, the extension decides regardless of case, and a file
    // without one is Qpl.
    for (const auto& c : cases) EXPECT_EQ(pf::FormatForLoad(c.path, c.head), c.format) << c.path;
    // The dot in the folder name is not taken for an extension.
    EXPECT_EQ(pf::FormatForSave("/a.b/list"), pf::Format::Qpl);
    EXPECT_EQ(pf::FormatForSave("list.M3U8"), pf::Format::M3u8);
    EXPECT_TRUE(pf::HasForeignPlaylistExtension("/x/y.pls"));
    EXPECT_FALSE(pf::HasForeignPlaylistExtension("/x.m3u/y.flac"));
}

TEST_F(PlaylistFormatsTest, SkipNoticeNamesEachReasonOnce) {
    // Nothing skipped gives an empty notice.
    pf::SkipCounts skipped;
    EXPECT_EQ(pf::SkipNotice(skipped), "");
    skipped.webAddresses = 2;
    skipped.missing = 1;
    // The counts are added up for the total, and each reason with a count appears once with its
    // own number.
    EXPECT_EQ(pf::SkipNotice(skipped),
              "3 entries of the playlist were not added: 2 web addresses (only files on this "
              "computer are played), 1 missing file.");
    // A total of one takes the singular, "entry" and "was". The third count is the folders.
    EXPECT_EQ(pf::SkipNotice({0, 0, 1, 0}), "1 entry of the playlist was not added: 1 folder.");
}

// ---- writing ----------------------------------------------------------------------------

playlist::CellTexts Row(const std::string& path, const std::string& title,
                        const std::string& artist, const std::string& length) {
    // The writers take a title from cells 3 and 2 ("Artist - Title") and a length from cell 5, as
    // the read-back checks show.
    playlist::CellTexts cells;
    cells[0] = "FLAC";
    cells[2] = title;
    cells[3] = artist;
    cells[5] = length;
    cells[playlist::kPathCell] = path;
    return cells;
}

TEST_F(PlaylistFormatsTest, EachFormatSavedIsReadBackAsTheSameFilesInTheSameOrder) {
    quorvel::fixtures::TempDir elsewhere;
    // Outside the playlist's folder, and with the characters XML must escape in its name.
    const std::string outside = elsewhere.file("x & <y> \"z\".flac");
    std::ofstream(outside) << "x";
    // The remaining odd names test a line break, blanks at both ends and a name that looks like a
    // URI scheme; each must still come back as the same file.
    const std::string odd = At("sub/ line\nbreak.flac");
    std::ofstream(odd) << "x";
    const std::string blanks = At(" blank ends .flac");
    std::ofstream(blanks) << "x";
    const std::string scheme = At("http:x.flac");
    std::ofstream(scheme) << "x";
    playlist::RowStore rows;
    rows.append(Row(At("a.flac"), "Title", "Artist", "2:05"), 0);
    rows.append(Row(At("Ünïcode é.flac"), "Ünïcode & <more>", "", "0:00"), 1);
    rows.append(Row(outside, "", "Only artist", "61:01"), 2);
    rows.append(Row(At("#1.flac"), "line\nbreak", "", ""), 3);
    rows.append(Row(odd, "", "", "1:00"), 4);
    rows.append(Row(blanks, "", "", "1:00"), 5);
    rows.append(Row(scheme, "", "", "1:00"), 6);
    rows.append(Row(At("sub/deeper/e.flac"), "e", "E", "0:01"), 7);
    std::vector<std::string> paths;
    for (int row = 0; row < rows.size(); ++row)
        paths.emplace_back(rows.cell(row, playlist::kPathCell));

    // "SAVED.XSPF" checks that an upper-case extension still picks the XSPF writer.
    for (const char* name : {"saved.m3u8", "saved.m3u", "saved.pls", "saved.xspf", "SAVED.XSPF"}) {
        SCOPED_TRACE(name);
        const std::string path = At(name);
        ASSERT_TRUE(playlist::WritePlaylistAs(path, rows));
        const pf::LoadedPlaylist loaded = Load(path);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        EXPECT_EQ(loaded.files, paths);
        // Every written entry must load again; the writers may not produce anything the reader
        // skips.
        EXPECT_EQ(loaded.skipped.total(), 0u);

        std::string text;
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
        // Read the raw entries to check what each writer put beside the locations.
        const pf::ReadResult entries = pf::ReadEntries(text, pf::FormatForLoad(path, text));
        ASSERT_EQ(entries.entries.size(), paths.size());
        EXPECT_EQ(entries.entries[0].title, "Artist - Title");
        // "2:05" gives 125 seconds, and row 2's "61:01" gives 61*60+1 = 3661.
        EXPECT_EQ(entries.entries[0].seconds, 125);
        EXPECT_EQ(entries.entries[2].title, "Only artist");
        EXPECT_EQ(entries.entries[2].seconds, 3661);
        // The XML texts come back unescaped; a line break cannot stay in a line format.
        if (pf::FormatForSave(path) == pf::Format::Xspf) {
            EXPECT_EQ(entries.entries[1].title, "Ünïcode & <more>");
            // XSPF writes "0:00" as an unknown length.
            EXPECT_EQ(entries.entries[1].seconds, -1);
            // XSPF writes file URIs, even for files inside the playlist's folder.
            EXPECT_EQ(entries.entries[7].location, pf::FileUri(At("sub/deeper/e.flac")));
        } else {
            // The line break in the title becomes a space, since the line formats end an entry at
            // a line break.
            EXPECT_EQ(entries.entries[3].title, "line break");
            // Inside the playlist's folder the path is relative; outside it stays absolute.
            EXPECT_EQ(entries.entries[7].location, "sub/deeper/e.flac");
            EXPECT_EQ(entries.entries[2].location, outside);
        }
    }
    // The program's own format stays the default.
    ASSERT_TRUE(playlist::WritePlaylistAs(At("saved.qpl"), rows));
    std::ifstream qpl(At("saved.qpl"));
    std::string first;
    std::getline(qpl, first);
    // The program's own format is written with CRLF, and getline keeps the "\r" on POSIX.
    EXPECT_EQ(first, "<QUORVEL_PLAYLIST 0.3\r");
}

TEST_F(PlaylistFormatsTest, AFailedSaveLeavesThePreviousFileAsItWas) {
    playlist::RowStore rows;
    rows.append(Row(At("a.flac"), "T", "A", "1:00"), 0);
    // A folder that does not exist cannot hold the file, so the save reports failure.
    EXPECT_FALSE(playlist::WritePlaylistAs(At("no such folder/x.m3u8"), rows));
    // A folder where the file should be cannot be replaced.
    fs::create_directories(At("taken.pls"));
    EXPECT_FALSE(playlist::WritePlaylistAs(At("taken.pls"), rows));
    EXPECT_TRUE(fs::is_directory(At("taken.pls")));
}

}  // namespace
