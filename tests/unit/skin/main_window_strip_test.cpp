// The strip inside the real main window: the theme is read at the window's start and the
// strip's buttons reach the Player through the window's commands.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <fstream>

#include "skin/transport_panel.h"
#include "tests/unit/app/main_window_fixture.h"
#include "tests/unit/playback/playback_test_doubles.h"
#include "tests/unit/skin/skin_test_support.h"

namespace skin_test {
namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

// Sends a press and then a release at the same point, both naming the left button; the
// held-buttons mask is the left button during the press and empty on release, as a real click
// reports it. sendEvent delivers synchronously, so the strip has handled the whole click before
// this returns.
void ClickAt(QWidget* widget, QPoint pos) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// The window runs against a temporary program folder that holds a copy of the built theme, two
// playlist files, its own settings file, scripted audio sources and a silent output.
TEST(MainWindowStrip, ThemedStripButtonsDriveThePlayerThroughTheWindowsCommands) {
    app_test::EnsureApp();
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);
    TempFolder folder;
    fs::create_directories(folder.path() / "themes");
    // The real archive is copied in so the window reads the built theme at its start;
    // ProgramFolder() is empty when QUORVEL_BIN_DIR is unset, and the source then becomes a
    // relative path.
    fs::copy_file(ProgramFolder() + skin::kThemeArchive, folder / skin::kThemeArchive);
    for (const char* name : {"a.flac", "b.flac"}) std::ofstream(folder / name) << "x";
    SettingsFile settings(folder / "quorvel.ini");
    playback_test::SourceLog log;

    MainWindowEnv env;
    env.settings = &settings;
    env.programFolder = folder.path().string() + "/";
    env.settingsFolder = env.programFolder;
    env.postQuit = [](int) {};
    // Every open appends its path to log.opened; play opens a.flac and next opens b.flac, so two
    // opens are expected at the end.
    env.playerOptions.createSource = [&log](const char* path) -> quorvel::PcmSource* {
        log.opened.push_back(path);
        return new playback_test::ScriptedSource(log, 30 * 44100, 0.1);
    };
    env.audioOptions.createStreamer = [](const char*) -> quorvel::AudioOutput* {
        return new app_test::SilentOutput;
    };
    env.audioOptions.threadMode = playback::AudioThreadMode::kManual;
    env.playlistOptions.createTagger = app_test::BlankTagsForFlac;
    // Reset the global skin set, so the play image checked below can only have been read by this
    // window's start.
    skin::ProgramSkins() = skin::SkinSet{};
    MainWindow state;
    auto* window = new MainDialog(state, env);
    ASSERT_TRUE(window->Create());
    QCoreApplication::processEvents();

    auto* strip = qobject_cast<skin::TransportPanel*>(state.transportPanel.data());
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(skin::ProgramSkins().play.image, nullptr);  // the theme was read at the start
    state.playlistView->AddFile(folder / "a.flac");
    state.playlistView->AddFile(folder / "b.flac");
    strip->RefreshTick();
    auto centre = [&](int id) { return strip->VirtualControl(id)->GetPosition().center(); };
    auto player = [&]() -> playback::Player& { return *window->player(); };

    // Player state is read while PlayerLock is held; each guard is released at the end of its
    // block.
    ClickAt(strip, centre(skin::kPlayButtonId));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_TRUE(player().isLoaded());
        EXPECT_EQ(player().currentIndex(), 0);
    }
    // The play button shows its playOn skin only after the strip has refreshed from the player's
    // state.
    strip->RefreshTick();
    EXPECT_EQ(static_cast<kit::IconButton*>(strip->VirtualControl(skin::kPlayButtonId))->GetIcon(),
              &skin::ProgramSkins().playOn);

    // Next moves from track 0 to track 1, and repeat and shuffle each toggle from off to on.
    ClickAt(strip, centre(skin::kNextButtonId));
    ClickAt(strip, centre(skin::kRepeatButtonId));
    ClickAt(strip, centre(skin::kShuffleButtonId));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(player().currentIndex(), 1);
        EXPECT_TRUE(player().repeatOn());
        EXPECT_TRUE(player().shuffleOn());
    }
    ClickAt(strip, centre(skin::kStopButtonId));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_FALSE(player().isLoaded());
    }
    EXPECT_EQ(log.opened.size(), 2u);

    // The QPointer turns null once the dialog is deleted, so ServeUntil can wait until the exit
    // command has destroyed the window; by then the repeat flag turned on above must have been
    // saved to the settings file as 1.
    QPointer<MainDialog> gone(window);
    window->SendCommand(res::kCmdExit);
    EXPECT_TRUE(app_test::ServeUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(settings.ReadInt("quorvel", "repeat", 0), 1);
    kit::SetUi(nullptr);
}

}  // namespace
}  // namespace skin_test
