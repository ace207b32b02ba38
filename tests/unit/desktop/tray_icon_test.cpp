// The tray icon's menu, clicks and wheel, with the main window's side recorded.
#include "desktop/tray_icon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <vector>

#include "resources/resource_ids.h"

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "desktop_tray_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

constexpr int kToggle = -1;  // recorded for a show/hide of the main window

class TrayIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        desktop::TrayLinks links;
        links.command = [this](int id) { sent.push_back(id); };
        links.trackLoaded = [this] { return loaded; };
        links.toggleWindow = [this] { sent.push_back(kToggle); };
        tray = std::make_unique<desktop::TrayIcon>(std::move(links), QIcon());
    }

    std::vector<int> sent;
    bool loaded = false;
    std::unique_ptr<desktop::TrayIcon> tray;
};

TEST_F(TrayIconTest, MenuItemsSendTheMainWindowsCommands) {
    std::vector<QString> texts;
    for (QAction* action : tray->menu().actions()) {
        if (action->isSeparator()) continue;
        texts.push_back(action->text());
        action->trigger();
    }
    EXPECT_EQ(texts, (std::vector<QString>{"Play", "Pause", "Stop", "Previous", "Next",
                                           "Show/Hide", "Exit"}));
    EXPECT_EQ(sent, (std::vector<int>{res::kCmdPlay, res::kCmdPause, res::kCmdStop,
                                      res::kCmdPrevious, res::kCmdNext, kToggle, res::kCmdExit}));
}

TEST_F(TrayIconTest, ClicksToggleTheWindowAndPlayOrPause) {
    tray->Activate(QSystemTrayIcon::Trigger);
    tray->Activate(QSystemTrayIcon::MiddleClick);  // nothing open: starts playing
    loaded = true;
    tray->Activate(QSystemTrayIcon::MiddleClick);  // a track open: pauses or resumes it
    tray->Activate(QSystemTrayIcon::DoubleClick);  // the second of two quick clicks
    tray->Activate(QSystemTrayIcon::Context);      // the menu opens by itself
    // The tray itself emits the signal.
    emit tray->icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(sent,
              (std::vector<int>{kToggle, res::kCmdPlay, res::kCmdPause, kToggle, kToggle}));
}

TEST_F(TrayIconTest, WheelStepsTheVolumeByNotches) {
    tray->Wheel(240);
    tray->Wheel(-120);
    tray->Wheel(60);  // half notches of a touchpad add up
    tray->Wheel(60);
    tray->Wheel(-119);  // short of a notch: nothing yet
    EXPECT_EQ(sent, (std::vector<int>{res::kCmdVolumeUp, res::kCmdVolumeUp, res::kCmdVolumeDown,
                                      res::kCmdVolumeUp}));
    sent.clear();
    tray->Wheel(119);  // back to the notch boundary: still nothing

    // What the XEmbed tray hands the icon object.
    QWheelEvent down(QPointF(), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&tray->icon(), &down);
    EXPECT_EQ(sent, (std::vector<int>{res::kCmdVolumeDown}));
}

TEST_F(TrayIconTest, TooltipNamesTheTrack) {
    struct Case {
        desktop::TrackTexts texts;
        const char* tip;
    };
    const Case cases[] = {
        {{"Song", "Band", "Album"}, "Song - Band"},
        {{"Song", "", "Album"}, "Song"},
        {{"", "Band", ""}, "Band"},
        {{"", "", ""}, "Quorvel"},
    };
    for (const Case& c : cases) {
        tray->SetTrack(c.texts);
        EXPECT_EQ(tray->toolTip(), QString::fromUtf8(c.tip));
    }
}

TEST_F(TrayIconTest, NeverShownWithoutATray) {
    // The offscreen platform of the tests has no tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    tray->SetShown(true);
    EXPECT_FALSE(tray->shown());
}

}  // namespace
