// The library window over a media library double: the search as a table, the first level
// switched from its box, the rows Enter and Ctrl+Enter send to the playlist, a refresh that
// keeps what was open, the kept place, tracks dragged onto the playlist, and the host's
// lookup of the plugin's library.
#include "windows/library_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "../playlist/fake_tags.h"
#include "playlist/playlist.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "plugin_host/plugin_tables.h"
#include "windows/library_rows.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using windows::LibraryGrouping;
using windows::LibraryHost;
using windows::LibraryWindow;

// One track as the fake library stores it. Visit turns its strings into a LibraryTrack; number and
// year are 0 when unknown.
struct StoredTrack {
    std::string path, type, title, artist, album, albumArtist, genre;
    int32_t number = 0;
    int32_t year = 0;
};

// Returns the text after the last slash. With no slash, rfind returns npos and npos + 1 wraps to
// 0, so the whole path comes back.
std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Looks only in the file name, so a dot in a folder name does not count. The dot is kept: "01 Come
// Together.flac" gives ".flac", and a name with no dot gives "".
std::string ExtensionOf(const std::string& path) {
    const std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A library that holds its tracks in memory and tells of a change as the plugin does.
class FakeLibrary : public quorvel::MediaLibrary {
  public:
    // Takes the track list by value and moves it in, so the caller's vector is not shared.
    explicit FakeLibrary(std::vector<StoredTrack> tracks) : tracks_(std::move(tracks)) {}
    // Counts each call so a test can check that the host skips passing the same folder text twice.
    void setFolders(const char* paths) override {
        folders = paths;
        ++folderCalls;
    }
    // A rescan does nothing here; tracks change only through Add.
    void rescan() override {}
    // Only stores the hook. Add is what calls it.
    void setChangeHook(quorvel::LibraryChangeHook hook, void* context) override {
        hook_ = hook;
        context_ = context;
    }
    // Starts at 1 and goes up by one on each Add, so a reader can tell that the tracks changed
    // since its last read.
    uint64_t generation() override { return generation_; }
    int scanning() override { return 0; }
    // Copies the tracks under the lock, then sorts and visits the copy without holding it. The
    // visitor runs unlocked, and the order is by path however Add appended tracks. Returns the
    // number visited.
    int64_t forEachTrack(quorvel::LibraryTrackVisitor visit, void* context) override {
        std::vector<StoredTrack> sorted;
        {
            std::lock_guard lock(mutex_);  // the host reads on its worker thread
            sorted = tracks_;
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const StoredTrack& a, const StoredTrack& b) { return a.path < b.path; });
        for (const StoredTrack& s : sorted) Visit(s, visit, context);
        return static_cast<int64_t>(sorted.size());
    }
    // Counts every lookup, hit or miss, which the LibraryRows test uses to tell one pass from
    // per-path lookups. Returns 1 for the first track whose path matches and 0 when none does.
    int findTrack(const char* path, quorvel::LibraryTrackVisitor visit, void* context) override {
        ++lookups;
        std::lock_guard lock(mutex_);
        for (const StoredTrack& s : tracks_) {
            if (s.path != path) continue;
            Visit(s, visit, context);
            return 1;
        }
        return 0;
    }
    const char* lastProblem() override { return ""; }
    void setImageTracksReader(quorvel::ImageTracksReader) override {}

    // The LibraryTrack holds pointers into s and into the local strings, so it is valid only
    // during the visit call. The fixed values make the cells checked later: 185 seconds shows as
    // "3:05", 7340032 bytes (7 × 1024 × 1024) as "7.00 MB", 320 as "320 kbit/s", 44100.0 as "44100
    // Hz".
    static void Visit(const StoredTrack& s, quorvel::LibraryTrackVisitor visit, void* context) {
        const std::string name = NameOf(s.path), extension = ExtensionOf(s.path);
        quorvel::LibraryTrack t{s.path.c_str(), s.type.c_str(), s.title.c_str(), s.artist.c_str(),
                                s.album.c_str(), s.albumArtist.c_str(), s.genre.c_str(),
                                "a comment", name.c_str(), extension.c_str(),
                                "0123456789abcdef0123456789abcdef01234567", s.number, s.year, 320,
                                2, 44100.0, 185.0, 7340032, 1, 0, 0, 0};
        visit(context, &t);
    }

    // A committed change, told from another thread as the plugin's scan tells it.
    void Add(StoredTrack track) {
        {
            // The push and the generation step happen under one lock, so a reader never sees the
            // new track with the old generation.
            std::lock_guard lock(mutex_);
            tracks_.push_back(std::move(track));
            ++generation_;
        }
        // The hook runs on a new thread, and join waits for it. So when Add returns, the hook has
        // been called, but from a thread other than the test's.
        std::thread([this] { hook_(context_); }).join();
    }

    // These are public so the tests can read what the host passed and how often it asked.
    std::string folders;
    int folderCalls = 0;
    int lookups = 0;

  private:
    std::mutex mutex_;
    std::vector<StoredTrack> tracks_;
    // Atomic, so generation() can read it without taking mutex_.
    std::atomic<uint64_t> generation_{1};
    quorvel::LibraryChangeHook hook_ = nullptr;
    void* context_ = nullptr;
};

// Six tracks. One has no tags at all, one has UTF-8 accented text in its path and tags, and one
// has an album artist that differs from its artist, so the groupings and the search have edge
// cases.
std::vector<StoredTrack> SmallLibrary() {
    return {
        {"/music/Beatles/Abbey Road/01 Come Together.flac", "FLAC", "Come Together",
         "The Beatles", "Abbey Road", "", "Rock", 1, 1969},
        {"/music/Beatles/Abbey Road/02 Something.flac", "FLAC", "Something", "The Beatles",
         "Abbey Road", "", "Rock", 2, 1969},
        {"/music/Bj\xC3\xB6rk/Post/01 Army of Me.mp3", "MP3", "Army of Me", "Bj\xC3\xB6rk",
         "Post", "", "Electronic", 1, 1995},
        {"/music/Various/Jazz Hits/03 So What.mp3", "MP3", "So What", "Miles Davis",
         "Jazz Hits", "Various Artists", "Jazz", 3, 1959},
        {"/music/Misc/untitled take.wav", "WAV", "", "", "", "", "", 0, 0},
        {"/music/Misc/eclat.flac", "FLAC", "\xC3\x89" "clat", "\xC3\x89tienne",
         "\xC3\x89t\xC3\xA9", "", "Chanson", 0, 2001},
    };
}

// Reports two channels and 60 seconds, and fills every read with silence, claiming the full count
// each time.
class SilentSource : public quorvel::PcmSource {
  public:
    int channelCount() override { return 2; }
    double length() override { return 60; }
    double position() override { return 0; }
    void seek(double) override {}
    int read(double* buffer, int count) override {
        std::fill(buffer, buffer + count, 0.0);
        return count;
    }
};

// start only records that it runs; the render callback is never called.
class IdleOutput : public quorvel::AudioOutput {
  public:
    bool open() override { return true; }
    void close() override {}
    void start(quorvel::RenderCallback, void*) override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() override { return running_; }
    double sampleRate() override { return 44100; }

  private:
    bool running_ = false;
};

// Collects column 0 of the top-level rows in the model's order, so a test can compare the first
// level as plain strings.
std::vector<std::string> TopTexts(const windows::LibraryTreeModel& model) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.data(model.index(row, 0)).toString().toStdString());
    return texts;
}

class LibraryWindowTest : public WindowsTest {
  protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // Kept as a raw pointer so tests can call Add on it after the host takes ownership.
        library_ = new FakeLibrary(SmallLibrary());
        host_ = std::make_unique<LibraryHost>(library_);
        // Most tests open the window on a library read already, as the program does.
        host_->Index();
        playback::PlayerOptions playerOptions;
        // Records each path the player opens, so a test can see what was played.
        playerOptions.createSource = [this](const char* path) -> quorvel::PcmSource* {
            opened_.push_back(path);
            return new SilentSource;
        };
        player_ = std::make_unique<playback::Player>(playerOptions);
        playback::AudioSystemOptions audioOptions;
        audioOptions.createStreamer = [](const char*) { return new IdleOutput; };
        audioOptions.threadMode = playback::AudioThreadMode::kManual;
        audio_ = std::make_unique<playback::AudioSystem>(*player_, *settings_, audioOptions);
        audio_->Start(nullptr);
        // The playlist is built on the same player, so its rows and the player's path list are
        // checked together.
        list_ = std::make_unique<playlist::Playlist>(*player_);
    }
    // The window closes first, while the playlist and host that its environment reaches still
    // exist; the rest goes in reverse order of SetUp.
    void TearDown() override {
        LibraryWindow::Close(slot_);
        list_.reset();
        audio_->Stop();
        audio_.reset();
        player_.reset();
        host_.reset();
        WindowsTest::TearDown();
    }
    // The playlist is passed as a callback, so the window uses whatever list_ holds when it asks.
    // showProperties only records the paths it is given.
    LibraryWindow* Open() {
        windows::LibraryWindowEnv env;
        env.settings = settings_.get();
        env.library = host_.get();
        env.playlist = [this] { return list_.get(); };
        env.showProperties = [this](std::vector<std::string> paths) { properties_ = paths; };
        return LibraryWindow::Open(slot_, nullptr, std::move(env));
    }
    // Reads one column over all playlist rows. In these tests column 2 holds the title and column
    // 16 the path.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> cells;
        for (int row = 0; row < list_->model().count(); ++row)
            cells.emplace_back(list_->model().cell(row, column));
        return cells;
    }

    FakeLibrary* library_ = nullptr;  // owned by the host
    std::unique_ptr<LibraryHost> host_;
    std::unique_ptr<playback::Player> player_;
    std::unique_ptr<playback::AudioSystem> audio_;
    std::unique_ptr<playlist::Playlist> list_;
    QPointer<LibraryWindow> slot_;
    std::vector<std::string> opened_;
    std::vector<std::string> properties_;
};

TEST_F(LibraryWindowTest, SearchFoldsCaseAsTheFindWindowOverTitleArtistAlbumAndFileName) {
    const windows::LibraryIndex& index = host_->Index();
    struct Case {
        const char* typed;
        std::set<std::string> titles;  // what the search shows, by title or file name
    } cases[] = {
        {"beatles", {"Come Together", "Something"}},                 // artist
        {"ABBEY", {"Come Together", "Something"}},                   // album, case
        {"army", {"Army of Me"}},                                    // title
        {"BJ\xC3\x96RK", {"Army of Me"}},                            // case beyond ASCII
        {"bjork", {}},                                               // accents count
        {"\xC3\xA9" "clat", {"\xC3\x89" "clat"}},                    // É found by é
        {"untitled take", {"untitled take.wav"}},                    // file name
        {".MP3", {"Army of Me", "So What"}},                         // file name's extension
        {"electronic", {}},                                          // genres are not searched
        {"zzz", {}},                                                 // no match
    };
    // One LibrarySearch is reused throughout, so each Find can start from the previous result.
    // Find returns one flag per track id by reference, which the next call may overwrite.
    windows::LibrarySearch search;
    for (const Case& c : cases) {
        const std::vector<char>& shown = search.Find(index, c.typed);
        std::set<std::string> found;
        for (uint32_t id = 0; id < index.size(); ++id) {
            if (!shown[id]) continue;
            std::string_view title = index.Own(index.track(id).title);
            // The untagged track has an empty title, so it is matched by its file name instead.
            found.emplace(title.empty() ? index.Own(index.track(id).fileName) : title);
        }
        EXPECT_EQ(found, c.titles) << c.typed;
    }
    // A growing text narrows the last result; a shorter one finds the others again.
    const std::vector<char>& one = search.Find(index, "so");
    // "so" matches "Something" and "So What" in their titles and nothing in the other fields.
    EXPECT_EQ(std::count(one.begin(), one.end(), 1), 2);  // Something, So What
    const std::vector<char>& two = search.Find(index, "so w");
    EXPECT_EQ(std::count(two.begin(), two.end(), 1), 1);
    const std::vector<char>& all = search.Find(index, "");
    // An empty text shows all six tracks again, including those the narrower searches dropped.
    EXPECT_EQ(std::count(all.begin(), all.end(), 1), 6);
}

// Sets each grouping through the box and checks the first level. Unknown values sort as
// "(unknown)" first, and "Étienne" comes last because its first UTF-8 byte is above ASCII.
TEST_F(LibraryWindowTest, TheBoxSwitchesTheFirstLevelAndAlbumsHoldTheirTracksInOrder) {
    LibraryWindow* window = Open();
    // UTF-8 for É, used to build "Étienne".
    const std::string e = "\xC3\x89";
    struct Case {
        int item;
        LibraryGrouping grouping;
        std::vector<std::string> tops;
    } cases[] = {
        {1, LibraryGrouping::AlbumArtist,
         {"(unknown)", "Bj\xC3\xB6rk", "The Beatles", "Various Artists", e + "tienne"}},
        {2, LibraryGrouping::Genre, {"(unknown)", "Chanson", "Electronic", "Jazz", "Rock"}},
        {3, LibraryGrouping::Year, {"(unknown)", "1959", "1969", "1995", "2001"}},
        {4, LibraryGrouping::Folder,
         {"/music/Beatles/Abbey Road/", "/music/Bj\xC3\xB6rk/Post/", "/music/Misc/",
          "/music/Various/Jazz Hits/"}},
        {0, LibraryGrouping::Artist,
         {"(unknown)", "Bj\xC3\xB6rk", "Miles Davis", "The Beatles", e + "tienne"}},
    };
    // The cases end on item 0, so the window is on Artist grouping for the checks below. The
    // Folder grouping has no "(unknown)" row because every track has a folder.
    for (const Case& c : cases) {
        window->groupingBox()->setCurrentIndex(c.item);
        EXPECT_EQ(window->model()->grouping(), c.grouping) << c.item;
        EXPECT_EQ(TopTexts(*window->model()), c.tops) << c.item;
    }
    const windows::LibraryTreeModel& model = *window->model();
    // Row 3 is "The Beatles" in the Artist order checked just above.
    const QModelIndex beatles = model.index(3, 0);
    ASSERT_EQ(model.rowCount(beatles), 1);
    const QModelIndex abbey = model.index(0, 0, beatles);
    EXPECT_EQ(model.data(abbey).toString(), "Abbey Road");
    ASSERT_EQ(model.rowCount(abbey), 2);
    // Track rows put the track number, padded to two digits, before the title.
    EXPECT_EQ(model.data(model.index(0, 0, abbey)).toString(), "01. Come Together");
    EXPECT_EQ(model.data(model.index(1, 0, abbey)).toString(), "02. Something");
    EXPECT_EQ(model.parent(model.index(1, 0, abbey)), abbey);
    EXPECT_EQ(model.parent(abbey), beatles);
}

TEST_F(LibraryWindowTest, TypingThenEnterAddsWhatItFoundWithTheDatabasesCellsAsOneUndoStep) {
    LibraryWindow* window = Open();
    Type(window->searchField(), "beatles");
    // "beatles" matches only the two Abbey Road tracks by artist.
    EXPECT_EQ(window->model()->shownTracks().size(), 2u);
    // Few enough to be shown open.
    EXPECT_TRUE(window->tree()->isExpanded(window->model()->index(0, 0)));
    Press(window->searchField(), Qt::Key_Return);

    ASSERT_EQ(list_->model().count(), 2);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Come Together", "Something"}));
    EXPECT_EQ(Column(16), (std::vector<std::string>{
                              "/music/Beatles/Abbey Road/01 Come Together.flac",
                              "/music/Beatles/Abbey Road/02 Something.flac"}));
    // These cells come from the library's stored values, not from a fresh tag read: 185 seconds
    // becomes "3:05" and 7340032 bytes becomes "7.00 MB".
    const std::vector<std::pair<int, std::string>> cells = {
        {0, "FLAC"},       {1, "1"},      {3, "The Beatles"}, {4, "Abbey Road"},
        {5, "3:05"},       {6, "Rock"},   {7, "1"},           {8, "1969"},
        {9, "320 kbit/s"}, {10, "2"},     {11, "44100 Hz"},   {12, "01 Come Together.flac"},
        {13, ".flac"},     {14, "7.00 MB"}, {17, "a comment"},
    };
    for (const auto& [column, text] : cells)
        EXPECT_EQ(list_->model().cell(0, column), text) << "column " << column;
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        // The player's path list grew with the playlist.
        EXPECT_EQ(player_->pathList().size(), 2u);
    }
    EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{0, 1}));
    // One undo removes both rows, so the add was a single step.
    EXPECT_TRUE(list_->Undo());
    EXPECT_EQ(list_->model().count(), 0);
}

TEST_F(LibraryWindowTest, CtrlEnterReplacesThePlaylistAndPlaysAndTheMenuOffersTheRest) {
    LibraryWindow* window = Open();
    Type(window->searchField(), "so");
    // Return adds both matches, so the Replace below has two rows to replace.
    Press(window->searchField(), Qt::Key_Return);  // Something, So What
    ASSERT_EQ(list_->model().count(), 2);

    window->searchField()->clear();
    Type(window->searchField(), "army");
    // Down moves focus from the search field to the first tree node, here the artist node.
    Press(window->searchField(), Qt::Key_Down);  // to the tree's first node: Björk
    EXPECT_EQ(window->model()->data(window->tree()->currentIndex()).toString(),
              QString::fromUtf8("Bj\xC3\xB6rk"));
    // Ctrl+Return on the artist node replaces the playlist with that artist's tracks and starts
    // playback, which is why the player opened only that file.
    Press(window->tree(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Army of Me"}));
    EXPECT_EQ(opened_, (std::vector<std::string>{"/music/Bj\xC3\xB6rk/Post/01 Army of Me.mp3"}));
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        EXPECT_TRUE(player_->isLoaded());
        EXPECT_EQ(player_->currentIndex(), 0);
    }

    // The context menu: Add, Replace, Play, Properties.
    QStringList items;
    for (QAction* action : window->menu()->actions())
        if (!action->isSeparator()) items << action->text();
    EXPECT_EQ(items, (QStringList{"&Add", "&Replace", "&Play", "P&roperties"}));
    // The actions are taken by position: Add appends the same track again, and Replace brings the
    // list back to one row.
    window->menu()->actions()[0]->trigger();  // Add
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Army of Me", "Army of Me"}));
    window->menu()->actions()[1]->trigger();  // Replace
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Army of Me"}));
    // Properties is the last action and hands over the selected paths through showProperties.
    window->menu()->actions().back()->trigger();  // Properties
    EXPECT_EQ(properties_, (std::vector<std::string>{"/music/Bj\xC3\xB6rk/Post/01 Army of Me.mp3"}));
}

TEST_F(LibraryWindowTest, AChangeOfTheLibraryShowsWithTheOpenNodesAndSelectionKept) {
    LibraryWindow* window = Open();
    // Row 3 is "The Beatles" under the default Artist grouping.
    const QModelIndex beatles = window->model()->index(3, 0);
    window->tree()->expand(beatles);
    const QModelIndex abbey = window->model()->index(0, 0, beatles);
    window->tree()->expand(abbey);
    window->tree()->selectionModel()->select(abbey, QItemSelectionModel::Select);

    // Add calls the change hook from another thread, so the window must rebuild from events served
    // on the UI thread.
    library_->Add({"/music/Beatles/Abbey Road/17 Her Majesty.flac", "FLAC", "Her Majesty",
                   "The Beatles", "Abbey Road", "", "Rock", 17, 1969});
    // Serves events until the window's index holds the seventh track.
    ASSERT_TRUE(ServeUntil([&] { return window->index().size() == 7; }));
    const windows::LibraryTreeModel& model = *window->model();
    // The node is found again by its texts, because the indexes taken before the rebuild no longer
    // apply.
    const QModelIndex again = model.Find({"The Beatles", "Abbey Road"});
    ASSERT_TRUE(again.isValid());
    // Abbey Road now holds three tracks, and it stays open and selected.
    EXPECT_EQ(model.rowCount(again), 3);
    EXPECT_TRUE(window->tree()->isExpanded(again));
    EXPECT_TRUE(window->tree()->isExpanded(again.parent()));
    EXPECT_EQ(window->tree()->selectionModel()->selectedIndexes(), QModelIndexList{again});
}

TEST_F(LibraryWindowTest, ThePlaceIsKeptAndEscapeCloses) {
    LibraryWindow* window = Open();
    window->move(210, 160);
    window->resize(500, 420);
    QPointer<LibraryWindow> watch = window;
    Press(window->searchField(), Qt::Key_Escape);
    // The window deletes itself on close, which clears the QPointer.
    ASSERT_TRUE(ServeUntil([&] { return watch.isNull(); }));
    // Size and position are saved under these settings keys when the window closes.
    EXPECT_EQ(Int("library_wnd_w"), 500);
    EXPECT_EQ(Int("library_wnd_h"), 420);
    EXPECT_EQ(Int("library_wnd_x"), 210);
    window = Open();
    // A new window opens at the saved size.
    EXPECT_EQ(window->size(), QSize(500, 420));
}

TEST_F(LibraryWindowTest, TheHostTellsTheFoldersOnceAndReadsTheLibraryAgainOnlyWhenItChanged) {
    host_->SetFolders("/music;");
    host_->SetFolders("/music;");
    // Passing the same folder text twice reaches the library once.
    EXPECT_EQ(library_->folderCalls, 1);
    host_->SetFolders("/music;/more;");
    EXPECT_EQ(library_->folders, "/music;/more;");
    // The address is kept to compare with after the reread.
    const windows::LibraryIndex* first = &host_->Index();
    EXPECT_EQ(first->size(), 6u);
    EXPECT_FALSE(host_->Stale());
    int notices = 0;
    QObject::connect(host_.get(), &LibraryHost::changed, [&] { ++notices; });
    library_->Add({"/music/new.flac", "FLAC", "New", "", "", "", "", 0, 0});
    library_->Add({"/music/newer.flac", "FLAC", "Newer", "", "", "", "", 0, 0});
    // The host is stale as soon as the generation moves, before any event is served.
    EXPECT_TRUE(host_->Stale());
    ASSERT_TRUE(ServeUntil([&] { return notices > 0; }));
    // The condition is never true, so this only serves events for the given time, long enough for
    // a second notice to arrive if one were sent.
    ServeUntil([] { return false; }, 50);  // time for a second notice, were there one
    EXPECT_EQ(notices, 1);  // a burst wakes the UI thread once
    // Index reads the library again and now holds both added tracks.
    EXPECT_EQ(host_->Index().size(), 8u);
}

TEST_F(LibraryWindowTest, TheWindowOpensBeforeTheLibraryIsReadAndFillsInFromTheBackground) {
    // A fresh library and host replace the fixture's. Resetting host_ deletes the old host along
    // with the library it owns.
    library_ = new FakeLibrary(SmallLibrary());
    host_ = std::make_unique<LibraryHost>(library_);  // nothing read yet
    LibraryWindow* window = Open();
    // Reads the first QLabel child, which shows the window's status line.
    auto status = [window] { return window->findChild<QLabel*>()->text().toStdString(); };
    // The worker's index reaches the window only through the UI thread's events.
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_EQ(status(), "Reading the library...");
    ASSERT_TRUE(ServeUntil([&] { return window->index().size() == 6; }));
    EXPECT_EQ(window->model()->shownTracks().size(), 6u);
    EXPECT_EQ(status(), "6 of 6 tracks");
    Type(window->searchField(), "army");
    EXPECT_EQ(window->model()->shownTracks().size(), 1u);

    // A change is indexed in the background too; the search typed stays, and the index the
    // window showed before is freed once the new one is in.
    std::weak_ptr<const windows::LibraryIndex> before = host_->Current();
    library_->Add({"/music/Kate Bush/Never for Ever/07 Army Dreamers.flac", "FLAC",
                   "Army Dreamers", "Kate Bush", "Never for Ever", "", "Pop", 7, 1980});
    ASSERT_TRUE(ServeUntil([&] { return window->index().size() == 7; }));
    // "army" now also matches "Army Dreamers", so the typed search was applied to the new index.
    EXPECT_EQ(window->model()->shownTracks().size(), 2u);
    EXPECT_TRUE(before.expired());
}

// Drops `data` on the list of `view` at `pos` (viewport coordinates), as the desktop does.
void DropOn(playlist::PlaylistView& view, QMimeData& data, QPoint pos) {
    // Events go to the viewport, as in a real drag over the table.
    QWidget* viewport = view.table().viewport();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Each step must be accepted, otherwise the drop that follows would not reach the view's
    // handling.
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

TEST_F(LibraryWindowTest, TracksDraggedOntoThePlaylistLandAtTheDropRowWithTheLibrarysCells) {
    // The view is the only playlist of the Player here.
    list_.reset();
    // Whatever the tags plugin would read now differs from what the library holds.
    auto reRead = [](const char* path) -> quorvel::TagReader* {
        // Every file read through tags gets the title "read again", so rows read again can be told
        // apart from library rows.
        playlist::testing::FakeTagValues v;
        v.title = "read again";
        v.filePath = path;
        return new playlist::testing::FakeTags(v);
    };
    // The view has its own playlist on the fixture's player.
    auto view = std::make_unique<playlist::PlaylistView>(
        nullptr, *settings_, programFolder_, *player_, playlist::PlaylistOptions{reRead});
    view->resize(900, 400);
    view->show();
    playlist::Playlist& list = view->playlist();
    // These three rows are read through reRead, so each is titled "read again".
    for (const char* path : {"/other/a.flac", "/other/b.flac", "/other/c.flac"}) list.AddFile(path);
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        // The current track is b.flac, which the checks below follow through the insert and the
        // undo.
        player_->SetCurrentTrack(1);
    }
    auto column = [&list](int c) {
        std::vector<std::string> cells;
        for (int row = 0; row < list.model().count(); ++row) cells.emplace_back(list.model().cell(row, c));
        return cells;
    };

    // What the window's tree gives a drag of the artist's node.
    windows::LibraryTreeModel tree;
    tree.SetIndex(&host_->Index());
    const QModelIndex beatles = tree.Find({QStringLiteral("The Beatles")});
    ASSERT_TRUE(beatles.isValid());
    // The MIME data for the artist node covers both of its tracks.
    std::unique_ptr<QMimeData> data(tree.mimeData({beatles}));
    ASSERT_TRUE(data);
    const std::string come = "/music/Beatles/Abbey Road/01 Come Together.flac";
    const std::string something = "/music/Beatles/Abbey Road/02 Something.flac";
    // Other programs get the files.
    EXPECT_EQ(data->urls().size(), 2);

    // Without the library's hook the tracks come as dropped files: read again, at the end.
    DropOn(*view, *data, view->table().visualRect(list.model().index(0, 2)).center());
    // With no library handler, the tracks come in as dropped files: appended at the end and read
    // again, so all five titles say "read again".
    EXPECT_EQ(column(2), (std::vector<std::string>{"read again", "read again", "read again",
                                                   "read again", "read again"}));
    ASSERT_TRUE(list.Undo());

    // The handler inserts the library's own rows at the drop row.
    view->SetLibraryDropHandler([&](const std::vector<std::string>& paths, int row) {
        windows::InsertIntoPlaylist(list, host_->library(), paths, row);
    });
    // Dropped on row 1, both tracks go in before b.flac.
    DropOn(*view, *data, view->table().visualRect(list.model().index(1, 2)).center());
    EXPECT_EQ(column(2), (std::vector<std::string>{"read again", "Come Together", "Something",
                                                   "read again", "read again"}));
    EXPECT_EQ(column(16), (std::vector<std::string>{"/other/a.flac", come, something,
                                                    "/other/b.flac", "/other/c.flac"}));
    // The "#" column is renumbered through the inserted rows.
    EXPECT_EQ(column(1), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(list.model().cell(1, 3), "The Beatles");
    EXPECT_EQ(list.model().cell(2, 5), "3:05");
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1, 2}));
    // Focus is on the last inserted row.
    EXPECT_EQ(list.FocusedSelectedRow(), 2);
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        // The current row followed its file down.
        EXPECT_EQ(player_->currentIndex(), 3);
        EXPECT_EQ(player_->pathList(),
                  (playback::PathList{"/other/a.flac", come, something, "/other/b.flac",
                                      "/other/c.flac"}));
    }

    // One undo takes the drop back.
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(column(16),
              (std::vector<std::string>{"/other/a.flac", "/other/b.flac", "/other/c.flac"}));
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        // The undo also brings the current index back to 1.
        EXPECT_EQ(player_->currentIndex(), 1);
    }

    // Below the last row they are appended.
    const QRect last = view->table().visualRect(list.model().index(2, 2));
    // 40 pixels below the bottom of the last row is past every row, so the drop has no row under
    // it.
    DropOn(*view, *data, QPoint(last.center().x(), last.bottom() + 40));
    EXPECT_EQ(column(16), (std::vector<std::string>{"/other/a.flac", "/other/b.flac",
                                                    "/other/c.flac", come, something}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{3, 4}));
}

TEST(LibraryRows, ManyTracksComeFromOnePassInTheOrderAskedAndVanishedOnesAreLeftOut) {
    // Beyond a few thousand tracks the rows come from one pass over the library instead
    // of a look-up each; both give the same rows.
    std::vector<StoredTrack> stored;
    // The numbers start at 10000, so every name has five digits and sorting by path matches the
    // loop order.
    for (int i = 0; i < 2500; ++i)
        stored.push_back({"/m/" + std::to_string(10000 + i) + ".flac", "FLAC",
                          "Track " + std::to_string(i), "A", "B", "", "", i + 1, 2000});
    FakeLibrary library(stored);
    // Runs once with 3 paths and once with all 2500, to cover both ways of reading the rows.
    for (size_t count : {size_t{3}, stored.size()}) {
        std::vector<std::string> paths;
        // The paths are in reverse order of storage, so the rows must follow the order asked and
        // not the library's path order.
        for (size_t i = 0; i < count; ++i) paths.push_back(stored[count - 1 - i].path);
        // A path the library lacks goes in at position 1 and must be left out.
        paths.insert(paths.begin() + 1, "/m/gone.flac");
        const int lookupsBefore = library.lookups;
        // The rows start at row 5, so their "#" cells count from 6.
        std::vector<playlist::ReadRow> rows = windows::LibraryRows(library, paths, 5);
        ASSERT_EQ(rows.size(), count);
        // With 3 paths there is one lookup per path, 4 including the missing one. With 2500 paths
        // there are none, since the rows come from one pass.
        EXPECT_EQ(library.lookups - lookupsBefore, count < 100 ? static_cast<int>(count) + 1 : 0);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(rows[i].cells.has_value());
            // Leaving out the missing path shifts nothing: row i still holds the i-th path found.
            EXPECT_EQ((*rows[i].cells)[16], stored[count - 1 - i].path);
            EXPECT_EQ((*rows[i].cells)[1], std::to_string(6 + i));  // "#" of row 5 + i
        }
    }
}

TEST(LibraryLookup, TheFirstMediaLibraryRecordThatOpensOneIsUsed) {
    // Static, so the captureless lambda below can set it.
    static FakeLibrary* made = nullptr;
    // This record has a name but no function to open a library, so it is passed over.
    static quorvel::MediaLibraryRecord announceOnly{"media_library", nullptr};
    static quorvel::MediaLibraryRecord fails{"media_library_a", [] {
                                                 return static_cast<quorvel::MediaLibrary*>(nullptr);
                                             }};
    static quorvel::MediaLibraryRecord opens{"media_library_b", []() -> quorvel::MediaLibrary* {
                                                 made = new FakeLibrary({});
                                                 return made;
                                             }};
    // Before any registration there is nothing to open.
    EXPECT_EQ(windows::OpenPluginLibrary(), nullptr);
    for (auto* record : {&announceOnly, &fails, &opens}) host::Register(record->name, record);
    std::unique_ptr<quorvel::MediaLibrary> library(windows::OpenPluginLibrary());
    EXPECT_NE(library, nullptr);
    // The result is the library made by the third record, the first one that opens a library.
    EXPECT_EQ(library.get(), made);
    // The records are removed by address, so later tests see the registry as it was.
    for (auto* record : {&announceOnly, &fails, &opens})
        host::Registrations().erase(reinterpret_cast<std::intptr_t>(record));
}

}  // namespace
}  // namespace windows_test
