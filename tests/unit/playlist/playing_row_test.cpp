// The playing row's mark as the list paints it: a play or pause glyph in the "#" cell and
// bold texts on the current row of a loaded track, nothing while stopped; it follows track
// changes and moved rows, and a track change repaints only the two rows concerned.
#include "playlist/playing_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <thread>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/columns.h"
#include "playlist/editing.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "settings/settings_file.h"

namespace playlist {
namespace {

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

// Records the regions the list's rows are painted in.
class PaintRecorder : public QObject {
  public:
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

const int kNumber = ColumnByCommand(kNumberColumnId);
const int kTitle = ColumnByCommand(kTitleColumnId);

bool Inked(QRgb pixel) {
    // The list is white on black here: anything clearly lighter than the background is ink.
    return qGray(pixel) > 80;
}

class PlayingRowTest : public ::testing::Test {
  protected:
    PlayingRowTest() : settings(dir.file("quorvel.ini")), player(PlayerOptions()) {
        settings.WriteInt("preferences", "pl_bg_color", 0x000000);
        settings.WriteInt("preferences", "pl_txt_color", 0xFFFFFF);
        playback::AudioSystemOptions audioOptions;
        audioOptions.createStreamer = [](const char*) { return new IdleOutput; };
        audioOptions.threadMode = playback::AudioThreadMode::kManual;
        audio = std::make_unique<playback::AudioSystem>(player, settings, audioOptions);
        audio->Start(nullptr);
        view = std::make_unique<PlaylistView>(nullptr, settings, dir.path() + "/", player,
                                              PlaylistOptions{std::ref(tagger)});
        view->resize(700, 300);
        view->show();
        // What the main window does: the Player's news reaches the mark through the loop.
        {
            playback::PlayerLockGuard lock(playback::PlayerLock());
            player.SetTrackChangeHook([this] {
                QMetaObject::invokeMethod(
                    view.get(), [this] { view->playingRowMark().Wake(); }, Qt::QueuedConnection);
            });
        }
        for (int i = 0; i < 4; ++i) view->AddFile("/known/" + std::to_string(i));
        view->playlist().SelectNone();
    }
    ~PlayingRowTest() override {
        {
            playback::PlayerLockGuard lock(playback::PlayerLock());
            player.SetTrackChangeHook(nullptr);
        }
        view.reset();
        audio->Stop();
    }
    static playback::PlayerOptions PlayerOptions() {
        playback::PlayerOptions options;
        options.createSource = [](const char*) -> quorvel::PcmSource* { return new SilentSource; };
        return options;
    }

    // A change to the Player, made as the program's commands make them.
    template <typename Change>
    void Do(Change change) {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        change(player);
    }
    // Serves events until the mark shows `expected`; false when it never does.
    bool ServeUntilMarked(PlayingRow expected) {
        QElapsedTimer clock;
        clock.start();
        while (view->playingRowMark().playing() != expected) {
            if (clock.elapsed() > 10000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QApplication::processEvents();
        return true;
    }
    QRect Cell(int row, int column) {
        return view->table().visualRect(view->playlist().model().index(row, column));
    }
    QImage Render() { return view->table().viewport()->grab().toImage(); }
    // Runs of inked pixel columns at the left of the row's "#" cell, where the glyph goes:
    // 0 no glyph, 1 the play triangle, 2 the pause bars.
    int GlyphRuns(const QImage& image, int row) {
        const QRect cell = Cell(row, kNumber);
        int runs = 0;
        bool inRun = false;
        for (int x = cell.left(); x < cell.left() + cell.height(); ++x) {
            bool inked = false;
            for (int y = cell.top(); y <= cell.bottom() && !inked; ++y)
                inked = Inked(image.pixel(x, y));
            runs += inked && !inRun;
            inRun = inked;
        }
        return runs;
    }
    int Ink(const QImage& image, const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) count += Inked(image.pixel(x, y));
        return count;
    }
    // Glyph runs of every row.
    std::vector<int> Glyphs(const QImage& image) {
        std::vector<int> runs;
        for (int row = 0; row < view->playlist().model().count(); ++row)
            runs.push_back(GlyphRuns(image, row));
        return runs;
    }

    quorvel::fixtures::TempDir dir;
    SettingsFile settings;
    testing::FakeTagger tagger;
    playback::Player player;
    std::unique_ptr<playback::AudioSystem> audio;
    std::unique_ptr<PlaylistView> view;
};

TEST_F(PlayingRowTest, TheCurrentRowOfALoadedTrackShowsItsGlyphAndBoldTexts) {
    ASSERT_TRUE(audio->IsRunning());
    const QImage stopped = Render();
    EXPECT_EQ(Glyphs(stopped), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_GT(Ink(stopped, Cell(1, kTitle)), 0) << "no font to draw the texts with";

    struct Step {
        const char* what;
        std::function<void(playback::Player&)> change;
        PlayingRow mark;
        std::vector<int> glyphs;
    } steps[] = {
        {"play row 2", [](playback::Player& p) { p.PlayTrack(1, true); }, {1, false}, {0, 1, 0, 0}},
        {"pause", [](playback::Player& p) { p.TogglePause(); }, {1, true}, {0, 2, 0, 0}},
        {"resume", [](playback::Player& p) { p.TogglePause(); }, {1, false}, {0, 1, 0, 0}},
        {"next", [](playback::Player& p) { p.NextTrack(); }, {2, false}, {0, 0, 1, 0}},
        {"stop", [](playback::Player& p) { p.StopPlayback(); }, {-1, false}, {0, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        Do(step.change);
        ASSERT_TRUE(ServeUntilMarked(step.mark)) << step.what;
        const QImage image = Render();
        EXPECT_EQ(Glyphs(image), step.glyphs) << step.what;
        // Bold draws the same title with more ink; the rows around it stay as they were.
        for (int row = 0; row < 4; ++row) {
            const int ink = Ink(image, Cell(row, kTitle));
            const int plain = Ink(stopped, Cell(row, kTitle));
            if (row == step.mark.row)
                EXPECT_GT(ink, plain + plain / 10) << step.what << ", row " << row;
            else
                EXPECT_EQ(ink, plain) << step.what << ", row " << row;
        }
    }
    // The cells and the saved rows carry no mark.
    EXPECT_EQ(view->playlist().model().cell(2, kNumber), "3");
}

TEST_F(PlayingRowTest, TheMarkIsOnTheMovedRowInTheFirstPaintAfterRowsChange) {
    Do([](playback::Player& p) { p.PlayTrack(2, true); });
    ASSERT_TRUE(ServeUntilMarked({2, false}));
    view->playlist().SelectRows(0, 0, 0);
    DeleteSelected(view->playlist());
    // No event served in between: the paint itself finds the row the track is on now.
    EXPECT_EQ(Glyphs(Render()), (std::vector<int>{0, 1, 0}));

    // The playing row itself removed: nothing is marked though the track goes on.
    view->playlist().SelectRows(1, 1, 1);
    DeleteSelected(view->playlist());
    EXPECT_EQ(Glyphs(Render()), (std::vector<int>{0, 0}));
}

// The decoding thread moves on at a track's end with nobody asking: the mark follows from
// the Player's news alone, with no reads of its own in between.
TEST_F(PlayingRowTest, AChangeMadeOnAnotherThreadReachesTheMarkThroughThePlayersNews) {
    Do([](playback::Player& p) { p.PlayTrack(0, true); });
    ASSERT_TRUE(ServeUntilMarked({0, false}));
    std::thread decoding([this] {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.NextTrack();
    });
    decoding.join();
    ASSERT_TRUE(ServeUntilMarked({1, false}));
    std::thread pausing([this] {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.TogglePause();
    });
    pausing.join();
    ASSERT_TRUE(ServeUntilMarked({1, true}));
    Do([](playback::Player& p) { p.StopPlayback(); });
    ASSERT_TRUE(ServeUntilMarked({-1, false}));
}

TEST_F(PlayingRowTest, ATrackChangeRepaintsOnlyTheRowsThatGainOrLoseTheMark) {
    Do([](playback::Player& p) { p.PlayTrack(0, true); });
    ASSERT_TRUE(ServeUntilMarked({0, false}));
    PaintRecorder recorder;
    view->table().viewport()->installEventFilter(&recorder);
    Do([](playback::Player& p) { p.NextTrack(); });
    ASSERT_TRUE(ServeUntilMarked({1, false}));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 5);
    view->table().viewport()->removeEventFilter(&recorder);

    PlaylistTable& table = view->table();
    const QRect rows01(0, table.rowViewportPosition(0), table.viewport()->width(),
                       table.rowHeight(0) + table.rowHeight(1));
    EXPECT_FALSE(recorder.painted.isEmpty());
    const QRect beyond = recorder.painted.subtracted(rows01).boundingRect();
    EXPECT_TRUE(beyond.isEmpty()) << "painted beyond the two rows: y " << beyond.top() << " to "
                                  << beyond.bottom();
}

}  // namespace
}  // namespace playlist
