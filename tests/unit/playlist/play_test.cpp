// Playing the selected row: a double click (or "&Play") starts the focused selected row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "settings/settings_file.h"

namespace playlist {
namespace {

// Reports two channels and 60 seconds, always at position 0. Every read fills the whole buffer
// with silence, so the track never runs short of samples.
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

// Opening always succeeds, and start only records that the output is running. The render callback
// is never called, so no audio is pulled through.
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

TEST(PlaySelected, DoubleClickPlaysTheFocusedSelectedRow) {
    quorvel::fixtures::TempDir dir;
    SettingsFile settings(dir.file("quorvel.ini"));
    std::vector<std::string> opened;
    playback::PlayerOptions playerOptions;
    // Records every path the Player opens, which shows which row was actually started.
    playerOptions.createSource = [&](const char* path) -> quorvel::PcmSource* {
        opened.push_back(path);
        return new SilentSource;
    };
    playback::Player player(playerOptions);
    playback::AudioSystemOptions audioOptions;
    audioOptions.createStreamer = [](const char*) { return new IdleOutput; };
    audioOptions.threadMode = playback::AudioThreadMode::kManual;
    playback::AudioSystem audio(player, settings, audioOptions);
    audio.Start(nullptr);
    ASSERT_TRUE(audio.IsRunning());

    testing::FakeTagger tagger;
    {
        // FakeTagger is handed over through std::ref, so the view calls this tagger. It answers
        // the "/known/" paths below.
        PlaylistView view(nullptr, settings, dir.path() + "/", player,
                          PlaylistOptions{std::ref(tagger)});
        view.resize(600, 300);
        view.show();
        for (int i = 0; i < 3; ++i) view.AddFile("/known/" + std::to_string(i));

        // Playing while no row is selected must not open any source.
        view.PlaySelected();  // nothing selected: nothing plays
        EXPECT_TRUE(opened.empty());

        PlaylistTable& table = view.table();
        // Aims at the centre of row 2's column 2 cell, so the clicks select that row and then
        // double-click it.
        QPointF at = table.visualRect(view.playlist().model().index(2, 2)).center();
        QPointF global = table.viewport()->mapToGlobal(at);
        // Sends the sequence a real double click produces: press, release, double click and a
        // second release. Only the press and double-click events hold the left button.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(table.viewport(), &event);
        }
        EXPECT_EQ(opened, std::vector<std::string>{"/known/2"});
        // The Player's state is read while holding the player lock.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        EXPECT_EQ(player.currentIndex(), 2);
        EXPECT_TRUE(player.isLoaded());
    }
    // Stopped only after the view's scope has ended and the view has been destroyed.
    audio.Stop();
}

}  // namespace
}  // namespace playlist
