// The keyboard actions: key presses sent as events to the main window (and to windows that
// are not part of it), matched against the 54 bindings with their exact modifiers.
#include "app/key_actions.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QKeyEvent>
#include <set>

#include "main_window_fixture.h"
#include "playlist/playlist_table.h"

namespace {

using namespace app_test;

// Sends a key press to `to` as the platform would: through the application, so that its
// event filters see it first. True when something took it.
bool Press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    event.ignore();
    QApplication::sendEvent(to, &event);
    return event.isAccepted();
}

struct Recorded {
    std::vector<std::string> calls;  // "cmd 40277", "panel 40368", "play", "time", "drag"
};

app::KeyActionTargets RecordingTargets(Recorded& r) {
    app::KeyActionTargets targets;
    targets.command = [&r](int id) { r.calls.push_back("cmd " + std::to_string(id)); };
    targets.panelCommand = [&r](int id) { r.calls.push_back("panel " + std::to_string(id)); };
    targets.playSelected = [&r] { r.calls.push_back("play"); };
    targets.toggleTimeDisplay = [&r] { r.calls.push_back("time"); };
    targets.endListDrag = [&r] { r.calls.push_back("drag"); };
    return targets;
}

TEST(KeyBindingTable, HoldsTheFiftyFourActionsOnceEachAndSpaceForUnknownNames) {
    app::KeyBindingTable table;
    std::set<std::string> names;
    for (const app::KeyBinding& binding : table.bindings()) names.insert(binding.name);
    EXPECT_EQ(table.bindings().size(), 54u);
    EXPECT_EQ(names.size(), 54u);
    app::KeyBinding exact = table.Find("ExactVol");
    EXPECT_EQ(exact.key, 0x2D);
    app::KeyBinding unknown = table.Find("exitquorvel");  // names are case-sensitive
    EXPECT_EQ(unknown.key, 0x20);
    EXPECT_EQ(unknown.ctrl + unknown.alt + unknown.shift, 0);
}

TEST(KeyActions, EachKeyWithItsExactModifiersReachesItsAction) {
    EnsureApp();
    QWidget main;
    auto* inside = new QWidget(&main);
    Recorded r;
    app::KeyActions actions(&main, RecordingTargets(r));
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier, shift = Qt::ShiftModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;  // null: the key is not an action
    } cases[] = {
        {Qt::Key_R, none, "cmd 40277"},
        {Qt::Key_R, ctrl, "cmd 40313"},
        {Qt::Key_R, ctrl | shift, "cmd 40314"},
        // Undo and redo, the program's own keys beside the table's.
        {Qt::Key_Z, ctrl, "cmd 40600"},
        {Qt::Key_Z, ctrl | shift, "cmd 40601"},
        {Qt::Key_Z, none, "cmd 40201"},
        {Qt::Key_Z, ctrl | alt, nullptr},
        {Qt::Key_Q, ctrl, "cmd 40215"},
        {Qt::Key_Q, none, "cmd 40318"},
        {Qt::Key_Q, shift, "cmd 40319"},
        {Qt::Key_Q, ctrl | shift, nullptr},
        {Qt::Key_Delete, none, "cmd 40307"},
        {Qt::Key_Delete, ctrl, "cmd 40308"},
        {Qt::Key_Delete, ctrl | shift, "cmd 40309"},
        {Qt::Key_Delete, alt, "cmd 40310"},
        {Qt::Key_Delete, shift, "cmd 40312"},
        {Qt::Key_Up, alt, "cmd 40321"},
        {Qt::Key_Down, alt, "cmd 40322"},
        {Qt::Key_Up, none, nullptr},
        {Qt::Key_Insert, none, "cmd 40367"},
        {Qt::Key_F1, ctrl, "cmd 40222"},
        {Qt::Key_F2, ctrl, "cmd 40212"},
        {Qt::Key_F3, ctrl, "cmd 40226"},
        {Qt::Key_F, ctrl, "cmd 40220"},
        {Qt::Key_F, ctrl | shift, "cmd 40217"},
        {Qt::Key_O, ctrl, "cmd 40349"},
        {Qt::Key_O, ctrl | shift, "cmd 40350"},
        {Qt::Key_L, ctrl, "cmd 40344"},
        {Qt::Key_S, ctrl | shift, "cmd 40345"},
        {Qt::Key_S, ctrl, "cmd 40186"},
        {Qt::Key_S, none, "cmd 40278"},
        {Qt::Key_G, ctrl | shift, "cmd 40316"},
        {Qt::Key_W, ctrl, "cmd 40357"},
        {Qt::Key_W, alt, "cmd 40358"},
        {Qt::Key_Y, ctrl, "cmd 40359"},
        {Qt::Key_0, none, "cmd 40208"},
        {Qt::Key_F, none, "cmd 40224"},
        {Qt::Key_D, none, "cmd 40225"},
        {Qt::Key_X, ctrl, "cmd 40302"},
        {Qt::Key_C, ctrl, "cmd 40303"},
        {Qt::Key_C, shift, "cmd 40320"},
        {Qt::Key_B, ctrl, "cmd 40348"},
        {Qt::Key_P, ctrl, "cmd 40214"},
        {Qt::Key_M, ctrl, "cmd 40347"},
        {Qt::Key_A, none, "cmd 40294"},
        {Qt::Key_A, ctrl, "cmd 40304"},
        {Qt::Key_A, ctrl | shift, "panel 40371"},
        {Qt::Key_3, alt, "panel 40368"},
        {Qt::Key_Return, none, "play"},
        {Qt::Key_Enter, none, "play"},
        {Qt::Key_T, none, "time"},
        {Qt::Key_Escape, none, "drag"},
        {Qt::Key_Escape, shift, nullptr},
        {Qt::Key_K, none, nullptr},
    };
    for (const Case& c : cases) {
        r.calls.clear();
        const bool taken = Press(inside, c.key, c.modifiers);
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString());
        EXPECT_EQ(taken, c.expected != nullptr);
        EXPECT_EQ(r.calls,
                  c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }
    // Auto-repeated presses act every time.
    r.calls.clear();
    Press(inside, Qt::Key_V, none, true);
    Press(inside, Qt::Key_V, none, true);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"cmd 40204", "cmd 40204"}));
}

TEST(KeyActions, LettersAndDigitsAreTheKeysPressedWhateverTheKeyboardLayout) {
    EnsureApp();
    QWidget main;
    auto* inside = new QWidget(&main);
    Recorded r;
    app::KeyActions actions(&main, RecordingTargets(r));
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier;
    const std::string repeat = "cmd 40277", reverse = "cmd 40313", fullVolume = "cmd 40208",
                      properties = "panel 40368", artwork = "cmd 40294",
                      mute = "cmd " + std::to_string(res::kCmdMute),
                      pause = "cmd " + std::to_string(res::kCmdPause);
    // Events as the X server sends them: the key code of the physical key (evdev numbering:
    // 12 is the 3 key, 19 the 0 key, 24 Q, 27 R, 29 Y, 58 M) and the symbol it types.
    struct Case {
        const char* layouts;  // empty: no keymap known
        int key;
        uint32_t keysym;
        uint32_t keycode;
        Qt::KeyboardModifiers modifiers;
        std::string expected;  // empty: the key is not an action
    } cases[] = {
        {"us", Qt::Key_R, XKB_KEY_r, 27, none, repeat},
        {"us", Qt::Key_Comma, XKB_KEY_comma, 59, none, ""},
        {"ru", 0x41A, XKB_KEY_Cyrillic_ka, 27, none, repeat},
        {"ru", 0x41A, XKB_KEY_Cyrillic_ka, 27, ctrl, reverse},
        {"ru", 0x42C, XKB_KEY_Cyrillic_softsign, 58, none, mute},
        {"ru", Qt::Key_0, XKB_KEY_0, 19, none, fullVolume},
        {"ru", Qt::Key_3, XKB_KEY_3, 12, alt, properties},
        {"fr", Qt::Key_Agrave, XKB_KEY_agrave, 19, none, fullVolume},
        {"fr", Qt::Key_QuoteDbl, XKB_KEY_quotedbl, 12, alt, properties},
        {"fr", Qt::Key_A, XKB_KEY_a, 24, none, artwork},     // AZERTY: A where US has Q
        {"fr", Qt::Key_Comma, XKB_KEY_comma, 58, none, ""},  // where US has M
        // The first layout that types Latin letters names the key: Z where US has Y.
        {"ru,de", 0x41D, XKB_KEY_Cyrillic_en, 29, none, pause},
        // Without a keymap, letters of other alphabets and accented ones go by the US places.
        {"", 0x41A, XKB_KEY_Cyrillic_ka, 27, ctrl, reverse},
        {"", Qt::Key_Agrave, XKB_KEY_agrave, 19, none, fullVolume},
        {"", Qt::Key_Comma, XKB_KEY_comma, 58, none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layouts) + " keycode " + std::to_string(c.keycode));
        const kit::KeyboardLayouts layouts =
            *c.layouts ? kit::KeyboardLayouts::Compiled(c.layouts) : kit::KeyboardLayouts();
        ASSERT_EQ(layouts.known(), *c.layouts != 0);
        actions.UseKeyboardLayouts(layouts);
        r.calls.clear();
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.keycode, c.keysym, 0,
                        QString(QChar(c.key)));
        event.ignore();
        QApplication::sendEvent(inside, &event);
        EXPECT_EQ(event.isAccepted(), !c.expected.empty());
        EXPECT_EQ(r.calls,
                  c.expected.empty() ? std::vector<std::string>{} : std::vector{c.expected});
    }
}

// A modeless window of the program: records the commands it receives.
class RecordingDialog : public kit::Dialog {
  public:
    std::vector<int> commands;

  protected:
    void OnCommand(int id) override { commands.push_back(id); }
};

TEST(KeyActions, KeysInOtherWindowsAreNoActionsAndDialogKeysReachRegisteredOnes) {
    EnsureApp();
    QWidget main;
    Recorded r;
    app::KeyActions actions(&main, RecordingTargets(r));
    // A top-level window owned by the main window is still another window.
    auto* find = new RecordingDialog;
    ASSERT_TRUE(find->Create(res::kFileProgressDialog, &main));
    QWidget* edit = find->Control(res::kProgressText);

    EXPECT_FALSE(Press(edit, Qt::Key_R));
    EXPECT_FALSE(Press(edit, Qt::Key_Escape));
    EXPECT_TRUE(find->commands.empty());

    actions.RegisterModelessWindow(find);
    EXPECT_TRUE(Press(edit, Qt::Key_Escape));
    EXPECT_TRUE(Press(edit, Qt::Key_Return));
    EXPECT_FALSE(Press(edit, Qt::Key_R));
    EXPECT_EQ(find->commands, (std::vector<int>{2, 1}));
    actions.UnregisterModelessWindow(find);
    EXPECT_FALSE(Press(edit, Qt::Key_Escape));
    EXPECT_TRUE(r.calls.empty());
    find->Destroy();
}

class MainWindowKeys : public MainWindowTest {};

TEST_F(MainWindowKeys, KeysInTheListDriveThePlayerThePlaylistAndExit) {
    MainDialog* window = Open(true);
    QWidget* list = &state_.playlistView->table();
    for (const char* name : {"/m/b.flac", "/m/a.flac", "/m/c.flac"})
        state_.playlistView->AddFile(name);
    auto repeat = [&] {
        PlayerLockGuard lock(PlayerLock());
        return window->player()->repeatOn();
    };
    ASSERT_FALSE(repeat());

    EXPECT_TRUE(Press(list, Qt::Key_R));
    EXPECT_TRUE(repeat());
    EXPECT_TRUE(Press(list, Qt::Key_R, Qt::ControlModifier));  // reverses the playlist
    const auto& model = state_.playlistView->playlist().model();
    const int path = playlist::ColumnByCommand(playlist::kFilePathColumnId);
    EXPECT_EQ(model.cell(0, path), "/m/c.flac");
    EXPECT_TRUE(repeat());
    EXPECT_TRUE(Press(list, Qt::Key_T));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_FALSE(window->player()->showElapsed());
    }

    // Escape never closes the main window; Ctrl+Q takes the Exit command's path.
    EXPECT_TRUE(Press(list, Qt::Key_Escape));
    EXPECT_EQ(state_.handle, window);
    QPointer<MainDialog> alive(window);
    EXPECT_TRUE(Press(list, Qt::Key_Q, Qt::ControlModifier));
    EXPECT_EQ(state_.handle, nullptr);
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    EXPECT_TRUE(ServeUntil([&] { return alive.isNull(); }));
}

TEST_F(MainWindowKeys, KeysOpenTheOtherWindowsAndKeysInThemAreNoActions) {
    MainDialog* window = Open(true);
    QWidget* list = &state_.playlistView->table();
    EXPECT_TRUE(Press(list, Qt::Key_Insert));
    ASSERT_TRUE(state_.exactVolume);
    EXPECT_TRUE(Press(list, Qt::Key_F1, Qt::ControlModifier));
    ASSERT_TRUE(state_.about);
    // The properties window is not there yet: its key reaches the panel and does nothing.
    EXPECT_TRUE(Press(list, Qt::Key_3, Qt::AltModifier));
    EXPECT_EQ(state_.handle, window);

    // R typed in the about window is no key action.
    Press(state_.about, Qt::Key_R);
    PlayerLockGuard lock(PlayerLock());
    EXPECT_FALSE(window->player()->repeatOn());
}

TEST_F(MainWindowKeys, CtrlF3ShowsTheVersionBox) {
    Open();
    EXPECT_TRUE(Press(&state_.playlistView->table(), Qt::Key_F3, Qt::ControlModifier));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, "Version details");
}

}  // namespace
