/*
 * Drives the transport strip with synthetic mouse and wheel events, refresh ticks and a scripted
 * player, then checks the texts, icons, slider positions, repaint regions and commands the strip
 * produces. Each test builds a Player through the test engine and puts a TransportPanel for it
 * inside an 800-pixel host window; the panel sends the commands it raises to a callback that
 * records them. Tests change player state under PlayerLock and call RefreshTick so the panel reads
 * that state. They then inspect the virtual controls, or a grabbed image of the strip. The
 * decibel-to-slider mapping is also checked on its own, without a panel.
 */
#include "skin/transport_panel.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <cmath>

#include "playback/player_lock.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "tests/unit/playback/playback_test_doubles.h"
#include "tests/unit/skin/skin_test_support.h"

namespace skin_test {
namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using skin::TransportPanel;

constexpr double kRate = playback_test::kRate;

// The default theme's skins, decoded from an archive the test writes.
skin::SkinSet DefaultSkins() {
    TempFolder folder;
    themes::WriteZip(folder / "z", DefaultThemeEntries());
    skin::ThemePack pack;
    EXPECT_TRUE(pack.Load(folder / "z"));
    skin::SkinSet skins;
    skin::LoadSkinImages(pack, skins);
    return skins;
}

// The strip over a Player whose tracks are scripted and whose audio system runs by hand;
// commands meant for the main window are recorded.
class TransportPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        res::RegisterProgramResources();
        // MakeSkins is virtual and is called from SetUp, after construction, so the override in
        // the damaged-theme fixture takes effect here.
        skins_ = MakeSkins();
        // The track length is given in frames as 200 seconds times kRate, so the percentages and
        // seek targets below are worked out against 200 seconds unless framesByPath gives a path
        // another length.
        engine_ = std::make_unique<playback_test::Engine>(2, static_cast<int64_t>(200 * kRate));
        engine_->Start();
        // The callback captures this and appends each command id in the order the panel sends it;
        // tests clear commands_ before each check.
        panel_ = new TransportPanel(engine_->player(), skins_,
                                    [this](int id) { commands_.push_back(id); });
        // A panel inside a window, as in the main window.
        host_ = std::make_unique<QWidget>();
        host_->resize(800, 200);
        // A failed Create aborts the test. The panel is then widened to the host's 800 pixels and
        // keeps its own height; the layout checks depend on this width.
        ASSERT_TRUE(panel_->Create(res::kTransportDialog, host_.get()));
        panel_->resize(800, panel_->height());
        host_->show();
        panel_->show();
        // Delivers the show and layout events so that control positions and grabbed images are
        // settled before any test reads them.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The QPointer turns null when the panel is deleted, and the loop keeps delivering
        // deferred deletions until then. This ensures the panel is gone before the host and engine
        // below are reset.
        QPointer<TransportPanel> panel(panel_);
        panel_->Destroy();
        while (panel) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host_.reset();
        engine_.reset();
    }

    // The skin set the strip is built with. Subclasses override it to supply other themes.
    virtual skin::SkinSet MakeSkins() { return DefaultSkins(); }
    playback::Player& player() { return engine_->player(); }

    // Plays row `row` and pins the source at `seconds`.
    void PlayAt(double seconds, int row = 0) {
        {
            PlayerLockGuard lock(PlayerLock());
            // The lock is held only while the track starts. It is released before the source is
            // pinned, and no refresh happens here, so callers must call RefreshTick themselves.
            player().PlayTrack(row, true);
        }
        ASSERT_NE(engine_->source(), nullptr);
        engine_->source()->PinPosition(seconds);
    }

    template <class T>
    T& Get(int id) {
        // Looks the control up by id and casts it to the kit type the caller expects; a failed
        // cast is reported with the id.
        auto* control = dynamic_cast<T*>(panel_->VirtualControl(id));
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }
    kit::Slider& Seek() { return Get<kit::Slider>(skin::kSeekSliderId); }
    kit::Slider& Volume() { return Get<kit::Slider>(skin::kVolumeSliderId); }
    std::string Text(int id) { return Get<kit::StaticText>(id).GetText(); }
    QPoint Centre(int id) { return panel_->VirtualControl(id)->GetPosition().center(); }

    // Where the thumb's centre stands for `position` on `slider`.
    QPoint At(kit::Slider& slider, int position) {
        // Example: on a 0..100 slider with a 210-pixel box and a 10-pixel thumb, position 50 gives
        // a fraction of 0.5. The point is then left + 5 + 100, which is the middle of the thumb's
        // travel.
        QRect r = slider.GetPosition();
        int thumb = slider.ThumbRect().width();
        double fraction =
            double(position - slider.GetMinimum()) / (slider.GetMaximum() - slider.GetMinimum());
        return QPoint(
            r.left() + thumb / 2 + static_cast<int>(std::lround(fraction * (r.width() - thumb))),
            r.center().y());
    }

    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button) {
        // A release event carries no held buttons because the button has just been let go; a press
        // or move carries the button passed in.
        Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // The event gets both the panel-local point and its global equivalent, so controls that
        // map to the screen see consistent coordinates.
        QMouseEvent event(type, QPointF(pos), QPointF(panel_->mapToGlobal(pos)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(panel_, &event);
    }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, p, b);
    }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, p, b);
    }
    void Move(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton); }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        Press(p, b);
        Release(p, b);
    }
    void DoubleClick(QPoint p) {
        Click(p);
        // Follows Qt's order for a double click: press, release, double-click event, release.
        Mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        Release(p);
    }
    double Decibels() {
        PlayerLockGuard lock(PlayerLock());
        return player().volumeDecibels();
    }
    void SetDecibels(double db) {
        PlayerLockGuard lock(PlayerLock());
        player().SetVolumeDecibels(db);
    }

    // The strip as the screen shows it, in window pixels.
    QImage Shown() {
        // A grab can be larger than the widget on high-density screens. Scaling it back to the
        // widget size lets control rectangles index the image directly.
        QImage shown = panel_->grab().toImage();
        return shown.scaled(panel_->size());
    }
    // The columns of `box` in which `shown` has dark (text) pixels.
    static std::vector<int> InkedColumns(const QImage& shown, const QRect& box) {
        std::vector<int> columns;
        for (int x = box.left(); x <= box.right(); ++x) {
            bool inked = false;
            // A column counts as inked if any pixel in the box's rows has a gray level below 128.
            for (int y = box.top(); y <= box.bottom(); ++y) inked |= qGray(shown.pixel(x, y)) < 128;
            if (inked) columns.push_back(x);
        }
        return columns;
    }

    skin::SkinSet skins_;
    std::unique_ptr<playback_test::Engine> engine_;
    std::unique_ptr<QWidget> host_;
    TransportPanel* panel_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(TransportPanelTest, StripBeforeTheFirstRefresh) {
    // The refresh timer is running from creation, before any tick.
    EXPECT_TRUE(panel_->HasTimer(skin::kRefreshTimer));
    EXPECT_EQ(Text(skin::kTimeTextId), "00:00");
    // Before the first refresh the status shows "-150dB" with no decimals; a refresh writes two
    // decimals, as the later tests expect.
    EXPECT_EQ(Text(skin::kStatusTextId), "100% | -150dB");
    EXPECT_TRUE(Seek().GetGrayed());
    EXPECT_EQ(Seek().GetSliderPosition(), 0);
    EXPECT_EQ(Volume().GetSliderPosition(), 1000);
    EXPECT_EQ(Get<kit::IconButton>(skin::kPreviousButtonId).GetIcon(), &skins_.previous);
    EXPECT_EQ(Get<kit::IconButton>(skin::kPauseButtonId).GetIcon(), &skins_.pause);
    EXPECT_EQ(Get<kit::IconButton>(skin::kRepeatButtonId).GetIcon(), &skins_.repeat);
    EXPECT_EQ(Get<kit::IconButton>(skin::kPauseButtonId).GetLabel(), "PAUSE");
    EXPECT_EQ(panel_->IndicatorColor(), skin::kIndicatorOff);
    // Painting order, and the kit's type names.
    std::vector<int> ids;
    std::vector<std::string> types;
    for (kit::VirtualWindow* c : panel_->root().GetChildren()) {
        ids.push_back(c->GetID());
        types.push_back(c->GetType());
    }
    // The ids are listed in child (painting) order, where 1009 and 1010 come before 1006 to 1008,
    // so the children are not sorted by id.
    EXPECT_EQ(ids,
              (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005, 1009, 1010, 1006, 1007, 1008}));
    EXPECT_EQ(types[0], "vwnd_iconbutton");
    EXPECT_EQ(types[5], "vwnd_statictext");
    EXPECT_EQ(types[8], "vwnd_slider");
}

TEST_F(TransportPanelTest, RefreshShowsTimeProgressAndVolume) {
    // Track 1 is given 7000 seconds so that times past an hour can be shown; track 0 keeps the 200
    // seconds.
    engine_->framesByPath[playback_test::Engine::Path(1)] = static_cast<int64_t>(7000 * kRate);
    // Worked rows: 74.1 s of 200 is 37.05 %, shown as 37, and the 125.9 s left is shown as -02:05,
    // so fractions of a second and of a percent are dropped. 6000 s of 7000 is 85.7 %, shown as
    // 85, and the minutes are not folded into hours, giving 100:00. Finally, 210 s into a 200 s
    // track is held at 100 % with -00:00 left.
    const struct {
        const char* what;
        int row;  // -1: nothing loaded
        double position;
        bool elapsed;
        double decibels;
        const char* time;
        const char* status;
        int volume;
    } cases[] = {
        {"stopped, elapsed", -1, 0, true, 0, "00:00", "0% | 0.00dB", 1000},
        {"stopped, remaining", -1, 0, false, 0, "-00:00", "0% | 0.00dB", 1000},
        {"125.9 s left", 0, 74.1, false, -10, "-02:05", "37% | -10.00dB", 500},
        {"100 s in", 0, 100, true, -150, "01:40", "50% | -150.00dB", 0},
        {"100 minutes in", 1, 6000, true, -20, "100:00", "85% | -20.00dB", 250},
        {"past the stated end", 0, 210, false, 0, "-00:00", "100% | 0.00dB", 1000},
    };
    for (const auto& c : cases) {
        // Row -1 stops playback instead of loading a track, leaving nothing loaded.
        if (c.row >= 0) {
            PlayAt(c.position, c.row);
        } else {
            PlayerLockGuard lock(PlayerLock());
            player().StopPlayback();
        }
        {
            PlayerLockGuard lock(PlayerLock());
            player().setShowElapsed(c.elapsed);
        }
        SetDecibels(c.decibels);
        panel_->RefreshTick();
        EXPECT_EQ(Text(skin::kTimeTextId), c.time) << c.what;
        EXPECT_EQ(Text(skin::kStatusTextId), c.status) << c.what;
        EXPECT_EQ(Volume().GetSliderPosition(), c.volume) << c.what;
        // The seek slider is grayed exactly when nothing is loaded.
        EXPECT_EQ(Seek().GetGrayed(), c.row < 0) << c.what;
    }
}

TEST_F(TransportPanelTest, PlayerFlagsPickTheOnImagesTheIndicatorAndTheGrayedVolume) {
    // All five flags are switched on from off under one lock, and a single tick must then pick up
    // every one of them.
    PlayAt(1);
    {
        PlayerLockGuard lock(PlayerLock());
        player().TogglePause();
        player().ToggleShuffle();
        player().ToggleRepeat();
        player().ToggleStopAfterCurrent();
        player().ToggleMuted();
    }
    panel_->RefreshTick();
    EXPECT_EQ(Get<kit::IconButton>(skin::kPauseButtonId).GetIcon(), &skins_.pauseOn);
    EXPECT_EQ(Get<kit::IconButton>(skin::kPlayButtonId).GetIcon(), &skins_.playOn);
    EXPECT_EQ(Get<kit::IconButton>(skin::kShuffleButtonId).GetIcon(), &skins_.shuffleOn);
    EXPECT_EQ(Get<kit::IconButton>(skin::kRepeatButtonId).GetIcon(), &skins_.repeatOn);
    EXPECT_EQ(panel_->IndicatorColor(), skin::kIndicatorOn);
    // While muted the volume slider is grayed.
    EXPECT_TRUE(Volume().GetGrayed());

    {
        PlayerLockGuard lock(PlayerLock());
        player().ToggleShuffle();
        player().ToggleRepeat();
        player().ToggleStopAfterCurrent();
        player().ToggleMuted();
        // Pause is not toggled back; stopping alone is expected to return the pause and play
        // images to their off state.
        player().StopPlayback();
    }
    panel_->RefreshTick();
    EXPECT_EQ(Get<kit::IconButton>(skin::kPauseButtonId).GetIcon(), &skins_.pause);
    EXPECT_EQ(Get<kit::IconButton>(skin::kPlayButtonId).GetIcon(), &skins_.play);
    EXPECT_EQ(Get<kit::IconButton>(skin::kShuffleButtonId).GetIcon(), &skins_.shuffle);
    EXPECT_EQ(Get<kit::IconButton>(skin::kRepeatButtonId).GetIcon(), &skins_.repeat);
    EXPECT_EQ(panel_->IndicatorColor(), skin::kIndicatorOff);
    EXPECT_FALSE(Volume().GetGrayed());
}

TEST_F(TransportPanelTest, TheWidestStatusTextFitsItsBox) {
    // 210 s is held at 100 %, and together with -150 dB this gives a three-digit percent and a
    // three-digit decibel value, the longest status the format produces here.
    PlayAt(210);  // past the stated end: 100 %
    SetDecibels(-150);
    panel_->RefreshTick();
    ASSERT_EQ(Text(skin::kStatusTextId), "100% | -150.00dB");
    const QRect box = panel_->VirtualControl(skin::kStatusTextId)->GetPosition();
    const std::vector<int> inked = InkedColumns(Shown(), box);
    // More than 20 inked columns shows that text was actually drawn, not just an empty box.
    ASSERT_GT(inked.size(), 20u);
    // Ink in the first or last column of the box would mean the text runs into the edge and is
    // clipped.
    EXPECT_GT(inked.front(), box.left()) << "cut at the left";
    EXPECT_LT(inked.back(), box.right()) << "cut at the right";
}

TEST_F(TransportPanelTest, RefreshRepaintsOnlyWhatChanged) {
    PlayAt(10.0);
    panel_->RefreshTick();
    // Painting now flushes the pending region, so each later check starts from an empty one.
    panel_->repaint();
    ASSERT_TRUE(panel_->painter().pending().isEmpty());

    // Same second, same percent: nothing to paint.
    engine_->source()->PinPosition(10.05);
    panel_->RefreshTick();
    EXPECT_TRUE(panel_->painter().pending().isEmpty());

    // A new volume: its slider and the status text, nothing else.
    SetDecibels(-10);
    panel_->RefreshTick();
    QRegion changed = panel_->painter().pending();
    QRect volume = Volume().GetPosition();
    QRect status = panel_->VirtualControl(skin::kStatusTextId)->GetPosition();
    EXPECT_FALSE(changed.isEmpty());
    // Subtracting both rectangles leaves nothing, so no other control was marked for repaint.
    EXPECT_TRUE((changed - QRegion(volume) - QRegion(status)).isEmpty());
    EXPECT_TRUE(changed.intersects(volume));
    panel_->repaint();
    EXPECT_TRUE(panel_->painter().pending().isEmpty());
}

TEST_F(TransportPanelTest, ButtonsSendTheirCommandWhenReleasedOverThem) {
    const struct {
        int id;
        int command;
    } buttons[] = {
        {skin::kPauseButtonId, res::kCmdPause},     {skin::kPreviousButtonId, res::kCmdPrevious},
        {skin::kNextButtonId, res::kCmdNext},       {skin::kPlayButtonId, res::kCmdPlay},
        {skin::kStopButtonId, res::kCmdStop},       {skin::kRepeatButtonId, res::kCmdRepeat},
        {skin::kShuffleButtonId, res::kCmdShuffle},
    };
    for (const auto& b : buttons) {
        commands_.clear();
        Click(Centre(b.id));
        EXPECT_EQ(commands_, std::vector<int>{b.command}) << b.id;
        // A right click acts too: the release goes to the control under the mouse.
        commands_.clear();
        // A right click is expected to send the same command as a left click.
        Click(Centre(b.id), Qt::RightButton);
        EXPECT_EQ(commands_, std::vector<int>{b.command}) << b.id;
    }
    // Pressed on one button, released over another (or off it): nothing.
    commands_.clear();
    // Two press/release pairs that must both be ignored: one is released over a different button,
    // the other at (300, 1), which is off every button.
    Press(Centre(skin::kPlayButtonId));
    Move(Centre(skin::kStopButtonId));
    Release(Centre(skin::kStopButtonId));
    Press(Centre(skin::kNextButtonId));
    Release(QPoint(300, 1));
    EXPECT_TRUE(commands_.empty());
    // Leaving and coming back before the release still counts.
    Press(Centre(skin::kNextButtonId));
    // The mouse leaves the Next button and returns before the release, and the click still counts.
    Move(QPoint(5, 5));
    Move(Centre(skin::kNextButtonId));
    Release(Centre(skin::kNextButtonId));
    EXPECT_EQ(commands_, std::vector<int>{res::kCmdNext});
}

TEST_F(TransportPanelTest, DraggingTheSeekSliderPreviewsAndSeeksOnRelease) {
    PlayAt(0.5);
    panel_->RefreshTick();
    ASSERT_FALSE(Seek().GetGrayed());
    Press(At(Seek(), 0));
    // The timer is removed while the thumb is held, so a tick cannot overwrite the preview shown
    // during the drag.
    EXPECT_FALSE(panel_->HasTimer(skin::kRefreshTimer));  // held while the thumb is
    Move(At(Seek(), 25));
    Move(At(Seek(), 50));
    EXPECT_EQ(Seek().GetSliderPosition(), 50);
    // Position 50 of 0..100 previews 50 % of 200 s, which is 100 s, shown as 01:40. The volume is
    // still at its full 0 dB.
    EXPECT_EQ(Text(skin::kTimeTextId), "01:40");
    EXPECT_EQ(Text(skin::kStatusTextId), "50% | 0.00dB");
    // Dragging only previews the position; the seek happens on release.
    EXPECT_TRUE(engine_->source()->seeks.empty());
    Release(At(Seek(), 50));
    EXPECT_EQ(engine_->source()->seeks, std::vector<double>{100.0});
    EXPECT_TRUE(panel_->HasTimer(skin::kRefreshTimer));

    // A right release seeks to the slider's own value: the start of the current percent.
    engine_->source()->PinPosition(151.3);
    panel_->RefreshTick();
    Click(At(Seek(), 10), Qt::RightButton);
    EXPECT_EQ(engine_->source()->seeks.back(), 150.0);
}

TEST_F(TransportPanelTest, GrayedSeekSliderSeeksNothingAndTheRefreshAlwaysComesBack) {
    panel_->RefreshTick();
    ASSERT_TRUE(Seek().GetGrayed());
    // The release happens on the slider, over the status text, and at the far corner. Each time
    // the timer must return, the position stays 0 and no command is sent.
    for (QPoint releaseAt : {At(Seek(), 40), Centre(skin::kStatusTextId), QPoint(799, 1)}) {
        commands_.clear();
        Press(At(Seek(), 40));
        EXPECT_FALSE(panel_->HasTimer(skin::kRefreshTimer));
        Move(At(Seek(), 70));
        Release(releaseAt);
        EXPECT_TRUE(panel_->HasTimer(skin::kRefreshTimer));
        EXPECT_EQ(Seek().GetSliderPosition(), 0);
        EXPECT_TRUE(commands_.empty());
    }
}

TEST_F(TransportPanelTest, VolumeSliderFollowsTheLogarithmicScale) {
    panel_->RefreshTick();
    // The press starts on the thumb at the top of its range. The 7-position tolerance on the next
    // check allows for rounding in pixel-to-position conversion.
    Press(At(Volume(), 1000));
    Move(At(Volume(), 500));
    EXPECT_NEAR(Volume().GetSliderPosition(), 500, 7);
    // The player's volume follows the thumb during the drag, not only on release.
    EXPECT_EQ(Decibels(), skin::SliderToDb(Volume().GetSliderPosition()));  // while dragging
    EXPECT_NEAR(Decibels(), -10.0, 0.2);
    Move(At(Volume(), 0));
    Release(At(Volume(), 0));
    EXPECT_EQ(Volume().GetSliderPosition(), 0);
    EXPECT_EQ(Decibels(), -150.0);

    // A double click anywhere on the slider returns it to full volume, 0 dB.
    DoubleClick(At(Volume(), 300));
    EXPECT_EQ(Volume().GetSliderPosition(), 1000);
    EXPECT_EQ(Decibels(), 0.0);

    // A right click asks for the exact-volume dialog and leaves the volume alone.
    SetDecibels(-6);
    Click(At(Volume(), 200), Qt::RightButton);
    EXPECT_EQ(commands_, std::vector<int>{res::kCmdExactVolume});
    EXPECT_EQ(Decibels(), -6.0);

    // The wheel does nothing on the strip.
    QPoint p = At(Volume(), 500);
    // One notch of upward wheel motion (120 eighths of a degree) at the thumb's middle.
    QWheelEvent wheel(QPointF(p), QPointF(panel_->mapToGlobal(p)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel_, &wheel);
    EXPECT_EQ(Decibels(), -6.0);

    // Muted: grayed, so neither a drag nor a double click changes anything.
    {
        PlayerLockGuard lock(PlayerLock());
        player().ToggleMuted();
    }
    panel_->RefreshTick();
    // While muted the slider is grayed, so the double click and the drag that follow must change
    // nothing.
    DoubleClick(At(Volume(), 500));
    Press(At(Volume(), 500));
    Move(At(Volume(), 100));
    Release(At(Volume(), 100));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_TRUE(player().muted());
        // While muted the player reports -150 dB; unmuting restores the -6 dB set before.
        EXPECT_EQ(player().volumeDecibels(), -150.0);
        player().ToggleMuted();
    }
    EXPECT_EQ(Decibels(), -6.0);
}

// The expected pairs halve the position for every 10 dB, fitting position = 1000 times 2 to the
// power of dB over 10. Values above 0 dB are held at 1000, NaN maps to 0, and position 0 maps to a
// floor of -150 dB. Position 1 gives 10 times log2 of 0.001, about -99.66.
TEST(VolumeScale, DecibelsAndSliderPositions) {
    const struct {
        double decibels;
        int position;
    } toSlider[] = {{0, 1000}, {-10, 500}, {-20, 250}, {-150, 0}, {6, 1000}, {NAN, 0}};
    for (const auto& c : toSlider)
        EXPECT_EQ(skin::DbToSlider(c.decibels), c.position) << c.decibels;
    const struct {
        int position;
        double decibels;
    } toDb[] = {{1000, 0}, {500, -10}, {250, -20}, {0, -150}};
    for (const auto& c : toDb) EXPECT_DOUBLE_EQ(skin::SliderToDb(c.position), c.decibels);
    EXPECT_NEAR(skin::SliderToDb(1), -99.66, 0.01);
}

// The thresholds sit between neighbouring rows: the playback buttons need at least 730 pixels and
// the volume slider at least 557. The status text is gone by 461 and the seek slider by 378, and
// the last row checks that widening again brings everything back.
TEST_F(TransportPanelTest, NarrowingHidesPlaybackButtonsThenSlidersAndStatus) {
    const struct {
        int width;
        bool buttons, volume, status, seek;
    } cases[] = {
        {800, true, true, true, true},     {730, true, true, true, true},
        {729, false, true, true, true},    {557, false, true, true, true},
        {556, false, false, true, true},   {461, false, false, false, true},
        {378, false, false, false, false}, {800, true, true, true, true},
    };
    for (const auto& c : cases) {
        panel_->resize(c.width, panel_->height());
        // Ids 1000 to 1004 are the five playback buttons, which are hidden and shown together.
        for (int id : {1000, 1001, 1002, 1003, 1004})
            EXPECT_EQ(panel_->VirtualControl(id)->IsVisible(), c.buttons) << c.width;
        EXPECT_EQ(Volume().IsVisible(), c.volume) << c.width;
        EXPECT_EQ(panel_->VirtualControl(skin::kStatusTextId)->IsVisible(), c.status) << c.width;
        EXPECT_EQ(Seek().IsVisible(), c.seek) << c.width;
        for (int id : {skin::kTimeTextId, skin::kRepeatButtonId, skin::kShuffleButtonId})
            EXPECT_TRUE(panel_->VirtualControl(id)->IsVisible()) << c.width;
        // The playback buttons keep their distance from the right edge.
        EXPECT_EQ(panel_->VirtualControl(skin::kStopButtonId)->GetPosition().right(), c.width - 7);
    }
}

// A theme whose images are all damaged: the buttons show their labels on plain faces.
class DamagedThemePanelTest : public TransportPanelTest {
  protected:
    skin::SkinSet MakeSkins() override {
        std::vector<themes::ZipEntry> entries = DefaultThemeEntries();
        // Cutting every archive entry to a third of its bytes leaves images that fail to decode;
        // the first check in the test confirms the pause image is null.
        for (themes::ZipEntry& entry : entries) entry.bytes.resize(entry.bytes.size() / 3);
        TempFolder folder;
        themes::WriteZip(folder / "z", entries);
        skin::ThemePack pack;
        EXPECT_TRUE(pack.Load(folder / "z"));
        skin::SkinSet skins;
        skin::LoadSkinImages(pack, skins);
        return skins;
    }
};

TEST_F(DamagedThemePanelTest, LabelsFitTheirButtonsAndTogglesShowTheirState) {
    ASSERT_EQ(skins_.pause.image, nullptr);
    panel_->RefreshTick();
    const QImage off = Shown();
    for (int id : {1000, 1001, 1002, 1003, 1004, 1009, 1010}) {
        auto& button = Get<kit::IconButton>(id);
        const QRect box = button.GetPosition();
        const QRect text = QFontMetrics(button.GetLabelFont())
                               .boundingRect(QString::fromStdString(button.GetLabel()));
        // Each label must fit its button with at least two pixels to spare.
        EXPECT_LE(text.width(), box.width() - 2) << button.GetLabel() << " is cut";
    }
    PlayAt(1);
    {
        PlayerLockGuard lock(PlayerLock());
        player().TogglePause();
        player().ToggleShuffle();
        player().ToggleRepeat();
    }
    panel_->RefreshTick();
    const QImage on = Shown();
    for (int id : {skin::kPauseButtonId, skin::kPlayButtonId, skin::kShuffleButtonId,
                   skin::kRepeatButtonId}) {
        const QRect box = panel_->VirtualControl(id)->GetPosition();
        // Without images, the on and off states must still look different on each toggle button.
        EXPECT_NE(off.copy(box), on.copy(box)) << id << " looks the same on and off";
    }
    {
        PlayerLockGuard lock(PlayerLock());
        player().TogglePause();
        player().ToggleShuffle();
        player().ToggleRepeat();
        player().StopPlayback();
    }
    panel_->RefreshTick();
    const QImage offAgain = Shown();
    for (int id : {skin::kPauseButtonId, skin::kPlayButtonId, skin::kShuffleButtonId,
                   skin::kRepeatButtonId}) {
        const QRect box = panel_->VirtualControl(id)->GetPosition();
        // Switching back to off must restore exactly the pixels shown before the toggles.
        EXPECT_EQ(off.copy(box), offAgain.copy(box)) << id;
    }
}

}  // namespace
}  // namespace skin_test
