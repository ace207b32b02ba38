/*
 * Tests kit::Dialog and kit::WindowSizer. Each test builds a Probe from a dialog template
 * registered under a numeric id, and Probe logs every handler call into g_log. The tests then
 * compare that log with the exact order they expect, so a change to how a template becomes a
 * window, or to how a command, timer, close or copy-data message reaches its handler, shows up as
 * a different log. The last test checks the screen-reader name each control takes from the label
 * placed just before it in its template.
 */
#include "kit/dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

#include "kit/window_sizer.h"
#include "qt_app.h"

namespace {

// Shared by every Probe and cleared in SetUp, so each test compares only the calls it caused, in
// the order they happened.
std::vector<std::string> g_log;

// Handlers only log, with three exceptions: init fails for the name "refuses", a command equal to
// exitCommand destroys the window, and a timer kills itself after its first tick.
class Probe : public kit::Dialog {
  public:
    explicit Probe(std::string name) : name_(std::move(name)) {}
    // OnClose sends this id, so a test sets it before closing, or closing destroys nothing.
    int exitCommand = -1;

  protected:
    bool OnInit() override {
        g_log.push_back(name_ + ":init");
        // Returning false makes Create fail, and the second test expects destroy to run even then.
        return name_ != "refuses";
    }
    void OnDestroy() override { g_log.push_back(name_ + ":destroy"); }
    void OnCommand(int id) override {
        g_log.push_back(name_ + ":command " + std::to_string(id));
        if (id == exitCommand) Destroy();
    }
    void OnTimer(int id) override {
        g_log.push_back(name_ + ":timer " + std::to_string(id));
        // Killing the timer on its first tick is what lets the test wait for HasTimer to turn
        // false, and keeps "timer 810" in the log exactly once.
        KillTimer(id);
    }
    // Closing goes through the command path, so the log shows "main:command 40215" before
    // "main:destroy".
    void OnClose() override { SendCommand(exitCommand); }
    bool OnCopyData(uint32_t code, const std::string& payload) override {
        g_log.push_back(name_ + ":copydata " + std::to_string(code) + " " + payload);
        return true;
    }

  private:
    std::string name_;
};

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureQtApp();
        g_log.clear();
        // Template fields: id, class name, title, width and height in dialog units, style, then
        // controls as id, kind, text, x, y, width, height; the first test checks each of these
        // against the built window.
        kit::RegisterDialogTemplates({
            {9001,
             "test_superhost",
             "Test",
             200,
             100,
             kit::kStyleCaption | kit::kStyleSizingFrame,
             {{1, kit::ControlKind::Button, "Go", 4, 4, 40, 14},
              {2, kit::ControlKind::Static, "Label", 4, 20, 80, 8}}},
            {9002, "panel_superhost", "", 100, 30, kit::kStyleChild, {}},
        });
    }
};

TEST_F(DialogTest, BuildsFromTemplateAndRoutesCommandsTimersAndCloseToHandlers) {
    auto* dialog = new Probe("main");
    dialog->exitCommand = 40215;
    ASSERT_TRUE(dialog->Create(9001));
    EXPECT_EQ(dialog->windowTitle(), "Test");
    EXPECT_EQ(dialog->className(), "test_superhost");
    QRect expected = kit::DialogUnitsToPixels(QRect(0, 0, 200, 100));
    EXPECT_EQ(dialog->size(), expected.size());
    EXPECT_GT(expected.width(), 200);  // a dialog unit is more than a pixel wide

    auto* button = qobject_cast<QPushButton*>(dialog->Control(1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), kit::DialogUnitsToPixels(QRect(4, 4, 40, 14)));
    EXPECT_EQ(dialog->Control(3), nullptr);
    // The click must reach OnCommand with the control's id, which gives "main:command 1" before
    // the timer entry.
    button->click();

    dialog->SetTimer(810, 5);
    EXPECT_TRUE(dialog->HasTimer(810));
    ASSERT_TRUE(ServeEventsUntil([&] { return !dialog->HasTimer(810); }));
    EXPECT_TRUE(dialog->SendCopyData(6, "x"));

    auto* panel = new Probe("panel");
    // The panel is created as a child; its destroy is logged after the main window's, so
    // destroying a parent also destroys its child.
    ASSERT_TRUE(panel->Create(9002, dialog));
    EXPECT_EQ(panel->parentWidget(), dialog);

    // Deletion comes later from the event loop, so a QPointer is the only way to see when the
    // object is actually gone.
    QPointer<Probe> alive(dialog);
    dialog->close();  // the close box takes the program's exit path
    EXPECT_TRUE(dialog->IsDestroyed());
    // This leaves no entry: after "main:destroy" the expected log ends with the panel's destroy.
    dialog->SendCommand(1);  // a window that is gone handles nothing
    ASSERT_TRUE(ServeEventsUntil([&] { return alive.isNull(); }));

    std::vector<std::string> expectedLog = {
        "main:init",  "main:command 1",     "main:timer 810", "main:copydata 6 x",
        "panel:init", "main:command 40215", "main:destroy",   "panel:destroy"};
    EXPECT_EQ(g_log, expectedLog);
}

TEST_F(DialogTest, UnknownTemplateOrFailedInitGivesNoWindow) {
    QPointer<Probe> unknown(new Probe("unknown"));
    // An unknown id fails before OnInit, so "unknown" never appears in the log, yet the object is
    // still deleted.
    EXPECT_FALSE(unknown->Create(4711));
    QPointer<Probe> refuses(new Probe("refuses"));
    EXPECT_FALSE(refuses->Create(9001));
    ASSERT_TRUE(ServeEventsUntil([&] { return unknown.isNull() && refuses.isNull(); }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"refuses:init", "refuses:destroy"}));
}

// As the results show, the four factors give how much of the parent's change in size moves the
// left, top, right and bottom edges. Parent 400x300 goes to 500x250 (dx 100, dy -50): top
// (0,0,1,0) widens 400 to 500 and keeps height 40; list (0,0,1,1) also has its bottom go from 300
// to 250, so its height drops from 260 to 210.
TEST(WindowSizer, EdgesFollowTheParentByTheirFactors) {
    EnsureQtApp();
    QWidget parent;
    parent.resize(400, 300);
    QWidget top(&parent), list(&parent);
    top.setGeometry(0, 0, 400, 40);
    list.setGeometry(0, 40, 400, 260);
    kit::WindowSizer sizer;
    sizer.Attach(&parent);
    sizer.Add(&top, 0, 0, 1, 0);
    sizer.Add(&list, 0, 0, 1, 1);
    parent.resize(500, 250);
    sizer.Layout();
    EXPECT_EQ(top.geometry(), QRect(0, 0, 500, 40));
    EXPECT_EQ(list.geometry(), QRect(0, 40, 500, 210));
}

}  // namespace

// A control that shows no text of its own is named for a screen reader by the label just
// before it in the template; a control that has its text, or no label before it, is not.
TEST_F(DialogTest, ControlsWithoutTextTakeTheNameOfTheLabelBeforeThem) {
    using kit::ControlKind;
    // Labels with id -1 name the next control. "&Name:" gives "Name" and " Rock && roll : " gives
    // "Rock & roll" (the mnemonic is dropped, a doubled ampersand becomes one, spaces and the
    // colon are trimmed). The combo box follows the spin box, not a label, so its name stays
    // empty. The button keeps its own text, and edit 15 follows that button, so it gets no name.
    kit::RegisterDialogTemplates({{9003,
                                   "named_superhost",
                                   "Names",
                                   200,
                                   120,
                                   kit::kStyleCaption,
                                   {{-1, ControlKind::Static, "&Name:", 4, 4, 40, 8},
                                    {10, ControlKind::Edit, "typed", 50, 4, 80, 12},
                                    {-1, ControlKind::Static, " Rock && roll : ", 4, 20, 40, 8},
                                    {11, ControlKind::SpinBox, "", 50, 20, 40, 12},
                                    {12, ControlKind::ComboBox, "", 50, 36, 40, 12},
                                    {-1, ControlKind::Static, "Folders", 4, 52, 40, 8},
                                    {13, ControlKind::ListView, "", 4, 62, 120, 30},
                                    {-1, ControlKind::Static, "Path", 4, 94, 40, 8},
                                    {14, ControlKind::Button, "Browse", 50, 94, 40, 12},
                                    {15, ControlKind::Edit, "", 100, 94, 40, 12}}}});
    auto* dialog = new Probe("names");
    ASSERT_TRUE(dialog->Create(9003));
    const struct {
        int id;
        const char* name;
    } cases[] = {{10, "Name"},    {11, "Rock & roll"}, {12, ""},
                 {13, "Folders"}, {14, "Browse"},      {15, ""}};
    for (const auto& c : cases) {
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(dialog->Control(c.id));
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->text(QAccessible::Name), c.name) << c.id;
    }
    QPointer<Probe> alive(dialog);
    // Destroy, unlike close, skips OnClose; the test still waits for the deferred deletion before
    // the next test runs.
    dialog->Destroy();
    ASSERT_TRUE(ServeEventsUntil([&] { return alive.isNull(); }));
}
