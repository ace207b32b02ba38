// The properties window with scripted tag readers: its blocks of rows, their texts, its
// loader thread at close, and what it keeps in the settings.
#include "windows/properties_window.h"

#include <QHeaderView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

#include "track_windows_fixture.h"

namespace track_windows_test {
namespace {

using playlist::testing::FakeTagValues;
using windows::PropertiesOptions;
using windows::PropertiesWindow;

// Builds the tag values each scripted reader returns. The title carries the whole path so blocks
// can be told apart. fileName is the text after the last '/', so "/ok/a.flac" gives "a.flac"; with
// no '/', npos + 1 wraps to 0 and the whole path is kept.
FakeTagValues Values(const std::string& path) {
    FakeTagValues v;
    v.title = "Title of " + path;
    v.artist = "Artist";
    v.album = "Album";
    v.genre = "Genre";
    v.comment = "Comment";
    v.track = 7;
    v.year = 1999;
    v.bitrate = 320;
    v.sampleRate = 44100;
    v.channels = 2;
    v.length = 125.7;
    v.fileSize = 3145728;
    v.fileName = path.substr(path.find_last_of('/') + 1);
    v.filePath = path;
    return v;
}

// Reads paths starting with "/ok/", nothing else; each read waits `delayMs`.
PropertiesOptions Readers(int delayMs = 0, std::function<void(FakeTagValues&)> edit = nullptr) {
    // Each path gets its own factory call, so a delay adds up per file. The `edit` hook runs after
    // Values, so a test overrides only the fields it sets.
    PropertiesOptions options;
    options.createTagger = [delayMs, edit](const char* path) -> quorvel::TagReader* {
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::string p(path);
        // rfind at position 0 tests the prefix. Any other path yields nullptr, which the tests
        // below expect to leave no block.
        if (p.rfind("/ok/", 0) != 0) return nullptr;
        FakeTagValues v = Values(p);
        if (edit) edit(v);
        // Each reader adds one to CountedTags::live, so `live == 0` after Close shows the window
        // deleted every reader it was given.
        return new CountedTags(v);
    };
    return options;
}

class PropertiesWindowTest : public TrackWindowsTest {
  protected:
    // A window a test left open goes before the test's callbacks and folder.
    void TearDown() override {
        // The window is held in a QPointer before Destroy, so the wait notices its deletion even
        // when that happens on a later event pass.
        QPointer<kit::Dialog> window = slot_.data();
        if (window) window->Destroy();
        ServeUntil([&] { return window.isNull(); });
        TrackWindowsTest::TearDown();
    }
    // The window records itself in slot_. A second Open while slot_ is filled returns the same
    // window, and an empty path list returns nullptr.
    PropertiesWindow* Open(std::vector<std::string> paths, PropertiesOptions options = Readers()) {
        return PropertiesWindow::Open(slot_, nullptr, *settings_, std::move(paths),
                                      std::move(options));
    }
    void Close() {
        // The wait is on deletion, not hiding, so checks made right after Close see the final
        // reader count and the saved settings.
        QPointer<PropertiesWindow> window = slot_;
        if (window) window->SendCommand(2);  // Escape and the close box
        EXPECT_TRUE(ServeUntil([&] { return window.isNull(); }));
    }
    bool ServeUntilIdle(PropertiesWindow* window) {
        // The comma expression makes the second part always true, so the result says only whether
        // Idle was reached. The extra ~120 ms lets the window handle what follows its becoming
        // idle before a test reads it.
        return ServeUntil([&] { return window->Idle(); }) && (Serve(120), true);
    }
    std::vector<std::string> Keys(PropertiesWindow* window, int first, int count) {
        std::vector<std::string> keys;
        for (int row = first; row < first + count; ++row) keys.push_back(window->Cell(row, 0));
        return keys;
    }

    // Null whenever no window is open, which is what Close, TearDown and the empty-selection test
    // check.
    QPointer<PropertiesWindow> slot_;
};

// One file's block has 16 rows: the name, a METADATA header, seven tag rows, a GENERAL header and
// six file rows. With one empty row between blocks, n readable files take 17n − 1 rows.
const std::vector<std::string> kBlockKeys = {
    "Filename", "## METADATA ##", "Title",     "Artist",        "Album",   "Genre",
    "Track #",  "Year",           "Comment",   "## GENERAL ##", "Bitrate", "Samplerate",
    "Channels", "Length",         "File size", "File path"};

TEST_F(PropertiesWindowTest, OneTrackIsOneBlockFromTheFirstRow) {
    PropertiesWindow* window = Open({"/ok/a.flac"});
    ASSERT_NE(window, nullptr);
    // The title is read before any event is served, so the count starts at 0 of 1.
    EXPECT_EQ(window->windowTitle().toStdString(), "Properties | Loading 0 of 1");
    ASSERT_TRUE(ServeUntilIdle(window));
    ASSERT_EQ(window->RowCount(), 16);
    EXPECT_EQ(Keys(window, 0, 16), kBlockKeys);
    // 125.7 s shows as "2:05", with the fraction dropped. 3145728 bytes is 3 × 1048576, giving
    // "3.00 MB".
    const std::vector<std::string> values = {"a.flac",
                                             "## METADATA ##",
                                             "Title of /ok/a.flac",
                                             "Artist",
                                             "Album",
                                             "Genre",
                                             "7",
                                             "1999",
                                             "Comment",
                                             "## GENERAL ##",
                                             "320 kbit/s",
                                             "44100 Hz",
                                             "2",
                                             "2:05",
                                             "3.00 MB",
                                             "/ok/a.flac"};
    for (int row = 0; row < 16; ++row) EXPECT_EQ(window->Cell(row, 1), values[row]) << row;
    EXPECT_EQ(window->windowTitle().toStdString(), "Properties");
    Close();
    EXPECT_EQ(CountedTags::live, 0);
}

TEST_F(PropertiesWindowTest, BlocksAreSeparatedByOneEmptyRowAndUnreadableFilesAreSkipped) {
    PropertiesWindow* window = Open({"/ok/a.flac", "/gone/b.flac", "/ok/c.flac"});
    ASSERT_TRUE(ServeUntilIdle(window));
    // Two readable files give 2 × 17 − 1 = 33 rows. Row 16 is the separator, and rows 15 and 32
    // are the two "File path" rows.
    ASSERT_EQ(window->RowCount(), 33);
    EXPECT_EQ(window->Cell(16, 0), "");
    EXPECT_EQ(window->Cell(16, 1), "");
    EXPECT_EQ(Keys(window, 17, 16), kBlockKeys);
    std::set<std::string> shown = {window->Cell(15, 1), window->Cell(32, 1)};
    // A set is compared, so this test does not fix the order of the two blocks.
    EXPECT_EQ(shown, (std::set<std::string>{"/ok/a.flac", "/ok/c.flac"}));
    Close();
}

TEST_F(PropertiesWindowTest, ALargeSelectionShowsItsBlocksInSelectionOrder) {
    // The loader queues several readers between two ticks.
    PropertiesOptions options = Readers();
    options.timerPeriodMs = 30;
    options.loaderPauseMs = 0;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) paths.push_back("/ok/" + std::to_string(100 + i) + ".flac");
    PropertiesWindow* window = Open(paths, options);
    ASSERT_TRUE(ServeUntilIdle(window));
    // 12 blocks give 12 × 17 − 1 = 203 rows. Block b's "File path" row is b × 17 + 15, and those
    // rows must follow the selection order exactly.
    ASSERT_EQ(window->RowCount(), 12 * 17 - 1);
    std::vector<std::string> shown;
    for (int block = 0; block < 12; ++block) shown.push_back(window->Cell(block * 17 + 15, 1));
    EXPECT_EQ(shown, paths);
    Close();
}

TEST_F(PropertiesWindowTest, NumbersAreFormattedAndZeroesShowEmpty) {
    struct Case {
        double length, rate;
        int64_t size;
        int32_t track, year;
        std::string lengthText, rateText, sizeText, trackText, yearText;
    } cases[] = {
        {125.7, 44100.6, 3145728, 0, 0, "2:05", "44101 Hz", "3.00 MB", "", ""},
        {0, 48000, 0, 1, 2024, "0:00", "48000 Hz", "0.00 MB", "1", "2024"},
        {-3, 8000, 1048576 + 5243, 12, 0, "0:00", "8000 Hz", "1.01 MB", "12", ""},
        {3600.99, 96000, 10, 0, 1, "60:00", "96000 Hz", "0.00 MB", "", "1"},
    };
    for (const Case& c : cases) {
        PropertiesWindow* window = Open({"/ok/x.flac"}, Readers(0, [&c](FakeTagValues& v) {
                                            v.length = c.length;
                                            v.sampleRate = c.rate;
                                            v.fileSize = c.size;
                                            v.track = c.track;
                                            v.year = c.year;
                                        }));
        ASSERT_TRUE(ServeUntilIdle(window));
        ASSERT_EQ(window->RowCount(), 16);
        // The rows are kBlockKeys indices: 13 Length, 11 Samplerate, 14 File size, 6 Track #, 7
        // Year.
        EXPECT_EQ(window->Cell(13, 1), c.lengthText);
        EXPECT_EQ(window->Cell(11, 1), c.rateText);
        EXPECT_EQ(window->Cell(14, 1), c.sizeText);
        EXPECT_EQ(window->Cell(6, 1), c.trackText);
        EXPECT_EQ(window->Cell(7, 1), c.yearText);
        Close();
    }
}

TEST_F(PropertiesWindowTest, ASecondCommandWhileOpenOnlyFocusesTheWindow) {
    PropertiesWindow* first = Open({"/ok/a.flac"});
    ASSERT_TRUE(ServeUntilIdle(first));
    // The second selection is not loaded: after 300 ms the window still holds only a.flac's 16
    // rows.
    EXPECT_EQ(Open({"/ok/b.flac", "/ok/c.flac"}), first);
    Serve(300);
    EXPECT_EQ(first->RowCount(), 16);
    EXPECT_EQ(first->Cell(15, 1), "/ok/a.flac");
    Close();
    // With nothing selected no window is made and the slot stays null.
    EXPECT_EQ(Open({}), nullptr);
    EXPECT_TRUE(slot_.isNull());
}

TEST_F(PropertiesWindowTest, NoReadableFileLeavesTheListEmpty) {
    PropertiesWindow* window = Open({"/gone/a.flac", "/gone/b.flac"});
    ASSERT_TRUE(ServeUntilIdle(window));
    EXPECT_EQ(window->RowCount(), 0);
    EXPECT_EQ(window->windowTitle().toStdString(), "Properties");
    Close();
}

TEST_F(PropertiesWindowTest, TheTitleCountsTheFilesDoneUntilAllHadTheirTurn) {
    // Every tenth file is one no plugin reads: it counts as done all the same.
    std::vector<std::string> paths;
    // i % 10 == 3 marks 110 of the 1100 paths unreadable, leaving 990 blocks and 990 × 17 − 1
    // rows.
    for (int i = 0; i < 1100; ++i)
        paths.push_back((i % 10 == 3 ? "/gone/" : "/ok/") + std::to_string(i) + ".flac");
    PropertiesOptions options = Readers();
    // A 1 ms timer with no pause between reads gives many title updates to check.
    options.timerPeriodMs = 1;
    options.loaderPauseMs = 0;
    std::vector<std::string> titles;
    PropertiesWindow* window = Open(paths, options);
    // The first title is taken before connecting, because the window set it inside Open.
    titles.push_back(window->windowTitle().toStdString());
    QObject::connect(window, &QWidget::windowTitleChanged,
                     [&](const QString& title) { titles.push_back(title.toStdString()); });
    ASSERT_TRUE(ServeUntilIdle(window));
    EXPECT_EQ(window->RowCount(), 990 * 17 - 1);

    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles.front(), "Properties | Loading 0 of 1,100");
    EXPECT_EQ(titles.back(), "Properties");
    // Counts use comma thousands separators, such as "1,100". The pattern takes 1–3 digits,
    // optionally followed by ",ddd".
    const std::regex loading("Properties \\| Loading ([0-9]{1,3}(,[0-9]{3})?) of 1,100");
    long previous = -1;
    bool pastAThousand = false;
    // `i + 1 < size` leaves out the last title, which must be the plain "Properties".
    for (size_t i = 0; i + 1 < titles.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(titles[i], match, loading)) << titles[i];
        std::string digits = match[1];
        // Removing the commas turns "1,050" into "1050" for stol.
        digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
        const long done = std::stol(digits);
        // The count must rise strictly and never reach 1100 while loading. pastAThousand proves
        // the separator form was shown.
        EXPECT_GT(done, previous) << titles[i];
        EXPECT_LT(done, 1100);
        pastAThousand |= done >= 1000;
        previous = done;
    }
    EXPECT_TRUE(pastAThousand);
    Close();
}

TEST_F(PropertiesWindowTest, ClosingWhileTheLoaderReadsEndsAtOnceAndFreesEveryReader) {
    std::vector<std::string> paths;
    // 200 reads of 5 ms each take at least a second, so the list is still loading when 16 rows
    // appear.
    for (int i = 0; i < 200; ++i) paths.push_back("/ok/" + std::to_string(i) + ".flac");
    PropertiesWindow* window = Open(paths, Readers(5));
    // Some blocks shown, more readers queued, the loader inside a read.
    ASSERT_TRUE(ServeUntil([&] { return window->RowCount() >= 16; }));
    EXPECT_TRUE(std::regex_match(window->windowTitle().toStdString(),
                                 std::regex("Properties \\| Loading [0-9]+ of 200")))
        << window->windowTitle().toStdString();
    Close();
    // Close returned with no further serving, so every queued or in-flight reader had already been
    // deleted.
    EXPECT_EQ(CountedTags::live, 0);
}

TEST_F(PropertiesWindowTest, ATrackDeletedWhileTheListLoadsIsSkipped) {
    // Real files read by the real tags plugin; the second goes while the first is read.
    std::vector<std::string> paths;
    for (const char* name : {"a.flac", "b.flac", "c.flac"}) {
        fx::ToneSpec tone;
        tone.seconds = 0.2;
        ASSERT_TRUE(fx::WriteFlacTone(dir_.file(name), tone));
        paths.push_back(dir_.file(name));
    }
    PropertiesOptions options;
    // Reading any other file deletes b.flac, so b is gone before its own turn. Its reader is
    // created before the delete, so a's read is unaffected. The test expects b to have no block.
    options.createTagger = [real = RealTagReaders(), doomed = paths[1]](const char* path) {
        quorvel::TagReader* reader = real(path);
        if (std::string(path) != doomed) std::remove(doomed.c_str());
        return reader;
    };
    PropertiesWindow* window = Open(paths, options);
    ASSERT_TRUE(ServeUntilIdle(window));
    ASSERT_EQ(window->RowCount(), 33);
    // Row 0 is the "Filename" row of each block, which shows the name without its folder.
    std::set<std::string> shown = {window->Cell(0, 1), window->Cell(17, 1)};
    EXPECT_EQ(shown, (std::set<std::string>{"a.flac", "c.flac"}));
    EXPECT_EQ(window->Cell(12, 1), "2");
    EXPECT_EQ(window->Cell(13, 1), "0:00");  // 0.2 s truncated
    Close();
}

TEST_F(PropertiesWindowTest, PlaceColumnsAndColoursComeFromTheSettings) {
    // Width, height, column 0's width and the column order, with order 1, 0 swapping the two
    // columns.
    settings_->WriteInt("quorvel", "properties_wnd_w", 500);
    settings_->WriteInt("quorvel", "properties_wnd_h", 300);
    settings_->WriteInt("quorvel", "properties_width_00", 120);
    settings_->WriteInt("quorvel", "properties_order_00", 1);
    settings_->WriteInt("quorvel", "properties_order_01", 0);
    settings_->WriteInt("preferences", "pl_bg_color", 0x102030);
    settings_->WriteInt("preferences", "pl_txt_color", 0xF0E0D0);
    PropertiesWindow* window = Open({"/ok/a.flac"});
    EXPECT_EQ(window->size(), QSize(500, 300));
    QHeaderView* header = window->list()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 120);
    // Visual position 0 shows logical column 1, because of the swapped order.
    EXPECT_EQ(header->logicalIndex(0), 1);
    // The "Value" column takes the rest of the list's width but 20 pixels.
    EXPECT_EQ(header->sectionSize(1), window->list()->parentWidget()->width() - 120 - 20);
    // 0x102030 is read as 0xRRGGBB.
    EXPECT_EQ(window->list()->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(window->list()->palette().color(QPalette::Text), QColor(0xF0, 0xE0, 0xD0));
    // SetColors changes an open window's colours at once.
    window->SetColors(0xFFFFFF, 0);
    EXPECT_EQ(window->list()->palette().color(QPalette::Base), QColor(Qt::white));
    header->resizeSection(0, 140);
    window->resize(600, 350);
    Close();
    // The new size, the new column width and the kept order are written back on close.
    EXPECT_EQ(settings_->ReadInt("quorvel", "properties_wnd_w", 0), 600);
    EXPECT_EQ(settings_->ReadInt("quorvel", "properties_wnd_h", 0), 350);
    EXPECT_EQ(settings_->ReadInt("quorvel", "properties_width_00", 0), 140);
    EXPECT_EQ(settings_->ReadInt("quorvel", "properties_order_00", -1), 1);
    EXPECT_EQ(settings_->ReadInt("quorvel", "properties_order_01", -1), 0);
}

TEST_F(PropertiesWindowTest, DefaultsWithoutSettingsAndAnInvalidColumnOrderIsIgnored) {
    settings_->WriteInt("quorvel", "properties_order_00", 1);
    // Order 1, 1 uses one column twice, so it is ignored and the columns keep their natural order.
    settings_->WriteInt("quorvel", "properties_order_01", 1);
    PropertiesWindow* window = Open({"/ok/a.flac"});
    // The defaults with no settings are 640×480 at (50, 50), a 150-pixel first column, a black
    // background and 0xC0C0C0 text.
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    QHeaderView* header = window->list()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), 0);
    EXPECT_EQ(header->sectionSize(0), 150);
    EXPECT_EQ(window->list()->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(window->list()->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    Close();
}

}  // namespace
}  // namespace track_windows_test
