// "Scan ReplayGain" from the playlist panel's context menu: the item scans the selected
// rows, its window closes by itself when the scan ends, the user is told how many files
// could not be measured, and the results are in the cache file of the settings folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>

#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "playback/player.h"
#include "playlist/playlist_menus.h"
#include "playlist/playlist_view.h"
#include "plugins.h"
#include "replaygain/gain_cache.h"
#include "replaygain/scan_command.h"
#include "resources/program_resources.h"
#include "settings/settings_file.h"

namespace {

using quorvel::fixtures::TempDir;

TEST(ScanCommandTest, ContextMenuItemScansTheSelectedRowsAndReportsFailures) {
    ASSERT_TRUE(replaygain_tests::PluginsLoaded());
    TempDir dir;
    const std::string good = replaygain_tests::WriteLevelTone(dir, "good.flac", -12.0, 2.0);
    // Spoilt after it was added to the playlist.
    const std::string bad = replaygain_tests::WriteLevelTone(dir, "bad.flac", -12.0, 1.0);
    const std::string other = replaygain_tests::WriteLevelTone(dir, "other.flac", -12.0, 1.0);
    res::RegisterProgramResources();
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);
    SettingsFile settings(dir.file("quorvel.ini"));
    playback::Player player;
    QWidget owner;
    {
        playlist::PlaylistView view(&owner, settings, dir.path() + "/", player);
        replaygain::ScanCommand command(dir.path() + "/");
        command.Attach(view, &owner);
        view.AddFile(good);
        view.AddFile(bad);
        view.AddFile(other);
        ASSERT_EQ(view.playlist().model().count(), 3);
        ASSERT_TRUE(quorvel::fixtures::WriteBytes(bad, {'f', 'L', 'a', 'C', 0, 0}));
        view.playlist().SelectRows(0, 1, 1);
        ASSERT_EQ(view.playlist().SelectedRows().size(), 2u);

        view.ShowContextMenu(QPoint(10, 10));
        QAction* item = playlist::FindMenuAction(view.contextMenu(), playlist::kMenuScanReplayGain);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), "&Scan ReplayGain");
        ASSERT_TRUE(item->isEnabled());
        view.contextMenu()->hide();
        item->trigger();
        EXPECT_TRUE(command.busy() || !ui.messages.empty());

        QElapsedTimer waited;
        waited.start();
        while (ui.messages.empty() && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Scan ReplayGain");
        EXPECT_EQ(ui.messages[0].text, "1 of 2 files could not be measured.");
        EXPECT_FALSE(command.busy());
    }
    replaygain::GainCache cache(dir.file(replaygain::kCacheFileName));
    ASSERT_TRUE(cache.Load());
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.Find(good).has_value());
    EXPECT_FALSE(cache.Find(other).has_value());
    kit::SetUi(nullptr);
}

}  // namespace
