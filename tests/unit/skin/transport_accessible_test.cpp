// The transport strip as accessibility clients and the keyboard reach it: the tree of its
// controls, their names, roles, states and values, the actions and value changes that
// drive playback, the events sent when what it shows changes, and the Tab, Space and arrow
// keys.
#include "skin/transport_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <cmath>

#include "playback/player_lock.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "skin/transport_panel.h"
#include "tests/unit/playback/playback_test_doubles.h"
#include "tests/unit/skin/skin_test_support.h"

namespace skin_test {
namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using skin::TransportPanel;

constexpr double kRate = playback_test::kRate;

// What an accessibility client was told, as the update handler saw it.
struct Told {
    QAccessible::Event type;
    QString name;
};
std::vector<Told>* g_told = nullptr;

void RecordUpdate(QAccessibleEvent* event) {
    if (!g_told) return;
    QAccessibleInterface* iface = event->accessibleInterface();
    g_told->push_back({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

class TransportAccessibleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        res::RegisterProgramResources();
        engine_ = std::make_unique<playback_test::Engine>(2, static_cast<int64_t>(200 * kRate));
        engine_->Start();
        panel_ = new TransportPanel(engine_->player(), skins_,
                                    [this](int id) { commands_.push_back(id); });
        host_ = std::make_unique<QWidget>();
        host_->resize(800, 200);
        ASSERT_TRUE(panel_->Create(res::kTransportDialog, host_.get()));
        panel_->resize(800, panel_->height());
        // The next widget in the tab chain, as the playlist is in the main window.
        list_ = new QLineEdit(host_.get());
        list_->move(0, 100);
        host_->show();
        panel_->show();
        QCoreApplication::processEvents();
        strip_ = QAccessible::queryAccessibleInterface(panel_);
        ASSERT_NE(strip_, nullptr);
    }
    void TearDown() override {
        g_told = nullptr;
        skin::SetStripEventSink(nullptr);
        QAccessible::setActive(false);
        QPointer<TransportPanel> panel(panel_);
        panel_->Destroy();
        while (panel) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host_.reset();
        engine_.reset();
    }

    playback::Player& player() { return engine_->player(); }
    QAccessibleInterface* Child(const char* name) {
        for (int i = 0; i < strip_->childCount(); ++i)
            if (QAccessibleInterface* c = strip_->child(i); c && c->text(QAccessible::Name) == name)
                return c;
        ADD_FAILURE() << "no control named " << name;
        return nullptr;
    }
    std::string TimeShown() {
        return dynamic_cast<kit::StaticText*>(panel_->VirtualControl(skin::kTimeTextId))->GetText();
    }
    void PlayAt(double seconds) {
        {
            PlayerLockGuard lock(PlayerLock());
            player().PlayTrack(0, true);
        }
        ASSERT_NE(engine_->source(), nullptr);
        engine_->source()->PinPosition(seconds);
        panel_->RefreshTick();
    }
    double Decibels() {
        PlayerLockGuard lock(PlayerLock());
        return player().volumeDecibels();
    }
    void SetDecibels(double db) {
        PlayerLockGuard lock(PlayerLock());
        player().SetVolumeDecibels(db);
    }
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(panel_, &press);
    }
    // The keyboard focus on the strip, arrived with Tab.
    void FocusByTab() {
        QApplication::setActiveWindow(host_.get());
        panel_->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(panel_->hasFocus());
    }

    skin::SkinSet skins_;  // no images: the plain labelled faces
    std::unique_ptr<playback_test::Engine> engine_;
    std::unique_ptr<QWidget> host_;
    TransportPanel* panel_ = nullptr;
    QAccessibleInterface* strip_ = nullptr;
    QLineEdit* list_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(TransportAccessibleTest, TreeListsTheControlsLeftToRightWithNamesAndRoles) {
    EXPECT_EQ(strip_->role(), QAccessible::ToolBar);
    EXPECT_EQ(strip_->text(QAccessible::Name), "Transport");
    const struct {
        const char* name;
        QAccessible::Role role;
    } expected[] = {
        {"00:00", QAccessible::StaticText},
        {"Repeat", QAccessible::Button},
        {"Shuffle", QAccessible::Button},
        {"Seek", QAccessible::Slider},
        {"100% | -150dB", QAccessible::StaticText},
        {"Volume", QAccessible::Slider},
        {"Pause", QAccessible::Button},
        {"Previous", QAccessible::Button},
        {"Next", QAccessible::Button},
        {"Play", QAccessible::Button},
        {"Stop", QAccessible::Button},
    };
    ASSERT_EQ(strip_->childCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < strip_->childCount(); ++i) {
        QAccessibleInterface* c = strip_->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text(QAccessible::Name), expected[i].name) << i;
        EXPECT_EQ(c->role(), expected[i].role) << i;
        EXPECT_EQ(c->parent(), strip_);
        EXPECT_EQ(strip_->indexOfChild(c), i);
        EXPECT_EQ(strip_->child(i), c) << "the same interface every time";
        EXPECT_TRUE(c->isValid());
    }
    EXPECT_EQ(strip_->child(0)->text(QAccessible::Description), "Time");
    EXPECT_EQ(strip_->child(4)->text(QAccessible::Description), "Status");
    // Where a client finds a control on the screen, and which one is under a point.
    QAccessibleInterface* play = Child("Play");
    const QRect placed = panel_->VirtualControl(skin::kPlayButtonId)->GetPosition();
    EXPECT_EQ(play->rect(), QRect(panel_->mapToGlobal(placed.topLeft()), placed.size()));
    EXPECT_EQ(strip_->childAt(play->rect().center().x(), play->rect().center().y()), play);
    // A narrow window hides the playback buttons: still listed, but invisible.
    panel_->resize(300, panel_->height());
    EXPECT_TRUE(Child("Play")->state().invisible);
    EXPECT_FALSE(Child("Repeat")->state().invisible);
}

TEST_F(TransportAccessibleTest, ButtonsPressThroughTheirActionAndTogglesShowTheirState) {
    const struct {
        const char* name;
        int command;
    } buttons[] = {
        {"Pause", res::kCmdPause},     {"Previous", res::kCmdPrevious}, {"Next", res::kCmdNext},
        {"Play", res::kCmdPlay},       {"Stop", res::kCmdStop},         {"Repeat", res::kCmdRepeat},
        {"Shuffle", res::kCmdShuffle},
    };
    for (const auto& b : buttons) {
        commands_.clear();
        QAccessibleActionInterface* action = Child(b.name)->actionInterface();
        ASSERT_NE(action, nullptr) << b.name;
        EXPECT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(commands_, std::vector<int>{b.command}) << b.name;
    }
    // An unknown action does nothing.
    commands_.clear();
    Child("Play")->actionInterface()->doAction(QStringLiteral("frobnicate"));
    EXPECT_TRUE(commands_.empty());
    // The texts have no actions; the toggles are checkable and checked while on.
    EXPECT_EQ(Child("00:00")->actionInterface(), nullptr);
    EXPECT_FALSE(Child("Play")->state().checkable);
    QAccessibleInterface* repeat = Child("Repeat");
    EXPECT_TRUE(repeat->state().checkable);
    EXPECT_FALSE(repeat->state().checked);
    {
        PlayerLockGuard lock(PlayerLock());
        player().setRepeatOn(true);
    }
    EXPECT_TRUE(repeat->state().checked);
    EXPECT_FALSE(Child("Shuffle")->state().checked);
}

TEST_F(TransportAccessibleTest, SeekSliderValueIsThePositionInSeconds) {
    QAccessibleInterface* seek = Child("Seek");
    QAccessibleValueInterface* value = seek->valueInterface();
    ASSERT_NE(value, nullptr);
    // Nothing loaded: disabled, at zero, and a new value seeks nothing.
    panel_->RefreshTick();
    EXPECT_TRUE(seek->state().disabled);
    EXPECT_EQ(value->currentValue().toDouble(), 0.0);
    value->setCurrentValue(30.0);
    EXPECT_EQ(engine_->source(), nullptr);

    PlayAt(74.1);
    EXPECT_FALSE(seek->state().disabled);
    EXPECT_NEAR(value->currentValue().toDouble(), 74.1, 1e-9);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 200.0);
    EXPECT_EQ(seek->text(QAccessible::Value), QString::fromStdString(TimeShown()));
    EXPECT_EQ(seek->text(QAccessible::Value), "01:14");

    // Values beyond the track are held at its ends; nonsense is ignored.
    const struct {
        QVariant asked;
        double seeked;
    } cases[] = {{120.5, 120.5}, {-3.0, 0.0}, {999.0, 200.0}, {QStringLiteral("61"), 61.0}};
    for (const auto& c : cases) {
        engine_->source()->seeks.clear();
        value->setCurrentValue(c.asked);
        ASSERT_EQ(engine_->source()->seeks.size(), 1u) << c.asked.toString().toStdString();
        EXPECT_EQ(engine_->source()->seeks[0], c.seeked);
    }
    engine_->source()->seeks.clear();
    value->setCurrentValue(std::nan(""));
    value->setCurrentValue(QStringLiteral("soon"));
    EXPECT_TRUE(engine_->source()->seeks.empty());
}

TEST_F(TransportAccessibleTest, VolumeSliderValueIsInDecibels) {
    QAccessibleInterface* volume = Child("Volume");
    QAccessibleValueInterface* value = volume->valueInterface();
    ASSERT_NE(value, nullptr);
    SetDecibels(-10.0);
    EXPECT_EQ(value->currentValue().toDouble(), -10.0);
    EXPECT_EQ(volume->text(QAccessible::Value), "-10.00 dB");
    EXPECT_EQ(value->minimumValue().toDouble(), -150.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 0.0);
    const struct {
        double asked, set;
    } cases[] = {{-20.0, -20.0}, {-3.5, -3.5}, {6.0, 0.0}, {-400.0, -150.0}};
    for (const auto& c : cases) {
        value->setCurrentValue(c.asked);
        EXPECT_EQ(Decibels(), c.set) << c.asked;
    }
    // The slider steps a decibel at a time through its actions.
    SetDecibels(-10.0);
    volume->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(Decibels(), -9.0);
    volume->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    volume->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(Decibels(), -11.0);
}

TEST_F(TransportAccessibleTest, ChangesAreToldOnlyOnceAndOnlyWhileAClientListens) {
    std::vector<Told> told;
    g_told = &told;
    skin::SetStripEventSink(RecordUpdate);
    // No client: a refresh costs no events.
    panel_->RefreshTick();
    EXPECT_TRUE(told.empty());

    QAccessible::setActive(true);
    panel_->RefreshTick();  // the first refresh a client sees tells everything
    EXPECT_FALSE(told.empty());
    told.clear();
    panel_->RefreshTick();
    EXPECT_TRUE(told.empty()) << "nothing changed";

    auto toldAbout = [&](QAccessible::Event type, const char* name) {
        for (const Told& t : told)
            if (t.type == type && t.name == name) return true;
        return false;
    };
    SetDecibels(-6.0);
    {
        PlayerLockGuard lock(PlayerLock());
        player().setShuffleOn(true);
    }
    panel_->RefreshTick();
    EXPECT_TRUE(toldAbout(QAccessible::ValueChanged, "Volume"));
    EXPECT_TRUE(toldAbout(QAccessible::StateChanged, "Shuffle"));
    EXPECT_FALSE(toldAbout(QAccessible::StateChanged, "Repeat"));

    told.clear();
    PlayAt(61.0);
    EXPECT_TRUE(toldAbout(QAccessible::ValueChanged, "Seek"));
    EXPECT_TRUE(toldAbout(QAccessible::NameChanged, "01:01"));
    EXPECT_FALSE(toldAbout(QAccessible::ValueChanged, "Volume"));
}

TEST_F(TransportAccessibleTest, TabSpaceAndArrowsDriveTheStrip) {
    FocusByTab();
    // Tab arrives at the first button, and moves right over the texts.
    EXPECT_EQ(panel_->FocusedControlId(), skin::kRepeatButtonId);
    EXPECT_TRUE(Child("Repeat")->state().focused);
    EXPECT_EQ(strip_->focusChild(), Child("Repeat"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(panel_->FocusedControlId(), skin::kShuffleButtonId);
    Key(Qt::Key_Tab);
    EXPECT_EQ(panel_->FocusedControlId(), skin::kSeekSliderId);
    Key(Qt::Key_Tab);
    EXPECT_EQ(panel_->FocusedControlId(), skin::kVolumeSliderId);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(panel_->FocusedControlId(), skin::kSeekSliderId);
    Key(Qt::Key_Tab);

    // Left and Right step the volume by a decibel.
    SetDecibels(-10.0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Decibels(), -9.0);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(Decibels(), -11.0);

    // Space presses the focused button; on a slider it does nothing.
    commands_.clear();
    Key(Qt::Key_Space);
    EXPECT_TRUE(commands_.empty());
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
    ASSERT_EQ(panel_->FocusedControlId(), skin::kPlayButtonId);
    Key(Qt::Key_Space);
    EXPECT_EQ(commands_, std::vector<int>{res::kCmdPlay});

    // The seek slider steps five seconds from where the track plays.
    PlayAt(40.0);
    panel_->FocusControl(skin::kSeekSliderId);
    engine_->source()->seeks.clear();
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    EXPECT_EQ(engine_->source()->seeks, (std::vector<double>{45.0, 35.0}));

    // Past the last button Tab goes on to the next widget (here the stand-in of the
    // playlist), and from there back into the strip.
    panel_->FocusControl(skin::kStopButtonId);
    Key(Qt::Key_Tab);
    EXPECT_TRUE(list_->hasFocus());
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(list_, &backtab);
    ASSERT_TRUE(panel_->hasFocus());
    EXPECT_EQ(panel_->FocusedControlId(), skin::kStopButtonId);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    list_->setFocus(Qt::OtherFocusReason);
    QApplication::sendEvent(list_, &tab);
    ASSERT_TRUE(panel_->hasFocus());
    EXPECT_EQ(panel_->FocusedControlId(), skin::kRepeatButtonId);
}

TEST_F(TransportAccessibleTest, FocusedControlIsMarkedOnScreen) {
    const QRect repeat = panel_->VirtualControl(skin::kRepeatButtonId)->GetPosition();
    const QImage before = panel_->grab().toImage().scaled(panel_->size());
    FocusByTab();
    const QImage after = panel_->grab().toImage().scaled(panel_->size());

    // The mark runs along the control's edge; the rest of the strip is as it was.
    int changedOnEdge = 0;
    for (int x = repeat.left(); x <= repeat.right(); ++x)
        changedOnEdge += before.pixel(x, repeat.top()) != after.pixel(x, repeat.top());
    EXPECT_GT(changedOnEdge, 0);
    const QRect seek = panel_->VirtualControl(skin::kSeekSliderId)->GetPosition();
    EXPECT_EQ(before.copy(seek), after.copy(seek));
}

}  // namespace
}  // namespace skin_test
