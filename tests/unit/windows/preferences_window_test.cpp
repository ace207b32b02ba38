// The preferences window through its controls: pages chosen in the tree, buttons clicked,
// combos and edits changed, with scripted colour, folder and message dialogs and a
// hand-pumped output behind a real Player and audio system.
#include "windows/preferences_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>
#include <set>
#include <sstream>

#include "plugin_host/plugin_host.h"
#include "preferences_fixture.h"
#include "resources/program_resources.h"
#include "windows/pending_settings.h"
#include "windows/preferences_pages.h"
#include "windows_fixture.h"

namespace {

using namespace preferences_test;

// Walks every item in the iterator's depth-first order and pairs its text with the page number
// kept under Qt::UserRole, so one expectation can check both the order and the numbering of the
// whole tree.
std::vector<std::pair<std::string, int>> TreeItems(QTreeWidget* tree) {
    std::vector<std::pair<std::string, int>> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items.push_back({(*it)->text(0).toStdString(), (*it)->data(0, Qt::UserRole).toInt()});
    return items;
}

TEST_F(PreferencesTest, TreeListsPagesAndOpensOnTheRememberedOne) {
    names_.push_back("media_library_x");
    // Page 3 is stored before opening, so the first page shown must come from the stored value and
    // not from the first tree entry.
    settings().WriteInt("preferences", "last_page", 3);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(window()->windowTitle(), "Quorvel preferences");
    using Items = std::vector<std::pair<std::string, int>>;
    // The tree order does not follow the page numbers: Playback (4) is listed before Audio system
    // (2), and the output pages follow Audio system, ahead of Disk I/O (3).
    EXPECT_EQ(TreeItems(window()->tree()), (Items{{"General", 0},
                                                  {"Media library", 1},
                                                  {"Playback", 4},
                                                  {"Audio system", 2},
                                                  {"WaveFile", OutputPage("WaveFile")},
                                                  {"Null", OutputPage("Null")},
                                                  {"Disk I/O", 3}}));
    EXPECT_NE(Shown<windows::DiskIoPage>(), nullptr);
    // Focus can only be checked when the test window is active; an inactive window passes.
    EXPECT_TRUE(window()->tree()->hasFocus() || !window()->isActiveWindow());

    // Each selection writes last_page at once, with no OK or Apply between.
    window()->SelectPage(0);
    EXPECT_NE(Shown<windows::GeneralPage>(), nullptr);
    EXPECT_EQ(Int("last_page"), 0);
    window()->SelectPage(1);
    EXPECT_NE(Shown<windows::MediaLibraryPage>(), nullptr);
    EXPECT_EQ(Int("last_page"), 1);
}

TEST_F(PreferencesTest, RememberedPageNotInTheTreeOpensTheAudioSystemPage) {
    // A number that is valid for an output but names one that is not registered in this fixture.
    const int gone = windows::OutputPageNumber({"WaveFile", "Null", "Gone"}, "Gone");
    // Here 1 stands for a page that is absent from this tree, 1100 lies outside the 1200–1299
    // output range, and -4 is negative; each falls back to page 2 and writes 2.
    for (int page : {1, 1100, gone, -4}) {
        settings().WriteInt("preferences", "last_page", page);
        ASSERT_NE(Open(), nullptr);
        EXPECT_NE(Shown<windows::AudioSystemPage>(), nullptr) << page;
        EXPECT_EQ(Int("last_page"), 2) << page;
        // The window is closed before the next round so that each Open builds a new window and
        // reads last_page again.
        Press(1087);
    }
    // Without any output there is no such page: nothing is shown.
    names_ = {"pcmsrc"};
    settings().WriteInt("preferences", "last_page", 1);
    ASSERT_NE(Open(), nullptr);
    // Neither the window's own page nor a plugin page exists.
    EXPECT_EQ(window()->pageWindow(), nullptr);
    EXPECT_EQ(window()->pluginPage(), nullptr);
}

TEST_F(PreferencesTest, OutputPagesKeepTheirNumbersWhateverTheRegistrationOrder) {
    // The same outputs registered in another order, among other names, and with another
    // output added: the remembered WaveFile page opens again.
    const std::vector<std::vector<std::string>> runs = {
        {"audio_device:WaveFile", "audio_device:Null"},
        {"pcmsrc", "tagger", "audio_device:Null", "audio_device:ALSA", "audio_device:WaveFile"},
        {"audio_device:PulseAudio", "audio_device:WaveFile"},
    };
    // For each run, selecting the WaveFile page must create its plugin page exactly once; the log
    // is reset after the window closes so the counts stay per run.
    for (const auto& names : runs) {
        names_ = names;
        Open();
        // OutputPage gives one fixed number for "WaveFile", so this selection succeeds only if the
        // page number does not depend on the registration order or on the other names.
        ASSERT_TRUE(window()->SelectPage(OutputPage("WaveFile")));
        EXPECT_EQ(pageLog_.created, 1);
        Press(1087);
        pageLog_ = PageLog{};
    }
    // The last run wrote the WaveFile number to last_page when it selected that page, so opening
    // again must go straight back to that page.
    names_ = runs.back();
    Open();
    EXPECT_EQ(pageLog_.created, 1) << "the remembered output page opens";
    EXPECT_EQ(pagesAsked_.back(), "WaveFile");
    // Every output gets a number of its own, in the output pages' range.
    std::vector<std::string> many;
    // One hundred outputs fill the range 1200–1299 exactly, so every name must get a different
    // number and none may fall outside the range.
    for (int i = 0; i < 100; ++i) many.push_back("Output " + std::to_string(i));
    std::set<int> numbers;
    for (const std::string& name : many) numbers.insert(windows::OutputPageNumber(many, name));
    EXPECT_EQ(numbers.size(), 100u);
    EXPECT_EQ(*numbers.begin(), 1200);
    EXPECT_EQ(*numbers.rbegin(), 1299);
}

TEST_F(PreferencesTest, IdleOpeningReleasesAudioAndClosingStartsTheChosenSystem) {
    // The system is started before the window opens, so the check below shows that opening the
    // window stops it.
    audio_->Start(nullptr);
    ASSERT_TRUE(audio_->IsRunning());
    settings().WriteInt("preferences", "last_page", 2);
    Open();
    // No track is loaded here; contrast StopPlaybackReleasesAudioAndPlaybackGoesOnAfterTheSwitch,
    // where a playing track keeps the device open.
    EXPECT_FALSE(audio_->IsRunning()) << "the device is let go while the window is open";
    auto* page = Shown<windows::AudioSystemPage>();
    ASSERT_NE(page, nullptr);
    QComboBox* systems = Combo(1077);
    ASSERT_EQ(systems->count(), 2);
    EXPECT_EQ(systems->currentText(), "WaveFile");
    EXPECT_EQ(Combo(1100)->currentText(), "64pt sinc (default)");

    // Changing the system writes audio_system_name at once, unlike the other fields, and also
    // stages resampler_sinc, which enables Apply.
    systems->setCurrentIndex(systems->findText("Null"));
    EXPECT_EQ(Text("audio_system_name"), "Null") << "written at once";
    ASSERT_NE(window()->pending().StagedInt("resampler_sinc"), nullptr);
    EXPECT_TRUE(WaitForApply(true));

    // Cancel keeps the system, drops the staged resampler, and the system starts again.
    Press(1087);
    EXPECT_EQ(started_.back(), "Null");
    EXPECT_TRUE(audio_->IsRunning());
    // The staged resampler is dropped on closing without OK; -999 here means the key was never
    // written.
    EXPECT_EQ(Int("resampler_sinc"), -999);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PreferencesTest, StopPlaybackReleasesAudioAndPlaybackGoesOnAfterTheSwitch) {
    audio_->Start(nullptr);
    // Starts row 1 and, judging by the position read next, lets playback run past 0.3 s, so the
    // resumed position can be checked later.
    PlayRow(1);
    double heard;
    {
        // The play position is read under the player lock, as every other read of the player in
        // this test is.
        PlayerLockGuard lock(PlayerLock());
        heard = player_->GetPlayPosition();
    }
    ASSERT_GT(heard, 0.3);
    // An output page is remembered, but while a track is loaded the window must show the playback
    // page instead and must not ask any plugin for a page.
    settings().WriteInt("preferences", "last_page", OutputPage("Null"));
    Open();
    EXPECT_TRUE(audio_->IsRunning()) << "a loaded track keeps the audio system";
    EXPECT_NE(Shown<windows::PlaybackActivePage>(), nullptr) << "no device page while playing";
    EXPECT_TRUE(pagesAsked_.empty());
    // Choosing the Audio system page while playing gives the playback page as well.
    window()->SelectPage(2);
    ASSERT_NE(Shown<windows::PlaybackActivePage>(), nullptr);

    // The button on the playback page stops playback; it is then disabled, the device is released
    // and no source stays open.
    Click(1086);
    EXPECT_FALSE(window()->pageWindow()->Control(1086)->isEnabled());
    EXPECT_FALSE(audio_->IsRunning());
    EXPECT_EQ(sources_.open, 0);
    // Choosing the page again shows the real one.
    window()->SelectPage(0);
    window()->SelectPage(2);
    ASSERT_NE(Shown<windows::AudioSystemPage>(), nullptr);
    Combo(1077)->setCurrentIndex(Combo(1077)->findText("Null"));
    Combo(1100)->setCurrentIndex(Combo(1100)->findText("192pt sinc"));
    // OK writes the staged resampler and starts the chosen system; the player then seeks back to
    // the saved position and keeps playing the same row and path.
    Press(1086);

    EXPECT_EQ(started_.back(), "Null");
    EXPECT_EQ(Int("resampler_sinc"), 192);
    PlayerLockGuard lock(PlayerLock());
    ASSERT_TRUE(player_->isLoaded()) << "the track goes on";
    EXPECT_EQ(player_->currentIndex(), 1);
    EXPECT_EQ(player_->currentPath(), "/music/b.flac");
    auto* source = static_cast<ScriptedSource*>(player_->source());
    ASSERT_FALSE(source->seeks.empty());
    // The seek must land on the position read before the switch, within 1e-6 s.
    EXPECT_NEAR(source->seeks.back(), heard, 1e-6) << "from where it was";
    EXPECT_FALSE(player_->paused());
}

TEST_F(PreferencesTest, GeneralPageStagesColoursUntilApplyAndKeepsCustomColours) {
    Open();
    ASSERT_NE(Shown<windows::GeneralPage>(), nullptr);
    // Custom colour slot 3 is set in the first dialog's answer. The second dialog must receive it,
    // which shows that custom colours are carried from one dialog to the next.
    std::array<uint32_t, 16> custom{};
    custom[3] = 0x00FF00;
    ui_.customColorAnswers = {custom};
    // Answers are consumed in order: the first dialog returns 0x123456, and -1 makes the second
    // dialog report a cancel.
    ui_.colorAnswers = {0x123456, -1};
    Click(1086);
    EXPECT_EQ(Shown<windows::GeneralPage>()->backgroundColor(), 0x123456u);
    Click(1087);  // cancelled
    ASSERT_EQ(ui_.colorDialogs.size(), 2u);
    EXPECT_EQ(ui_.colorDialogs[0].initial, 0u) << "the dialog starts at black";
    EXPECT_TRUE(ui_.colorDialogs[0].hadOwner);
    EXPECT_EQ(ui_.colorDialogs[1].customColors[3], 0x00FF00u);
    // Dialog results are only staged; the settings file keeps the key unwritten until Apply or OK.
    EXPECT_EQ(Int("pl_bg_color"), -999) << "staged, not written";
    EXPECT_TRUE(WaitForApply(true));

    // Apply writes the staged background and passes the program a (background, text) pair. The
    // text colour was never chosen, so it is the default 0xC0C0C0.
    Press(1088);
    EXPECT_EQ(Int("pl_bg_color"), 0x123456);
    EXPECT_EQ(applied_, (std::vector<std::pair<int, int>>{{0x123456, 0xC0C0C0}}));
    // After Apply nothing is left staged, so Apply is no longer pending.
    EXPECT_TRUE(WaitForApply(false));

    // Defaults chosen, then Cancel: nothing changes.
    Click(1088);
    EXPECT_EQ(Shown<windows::GeneralPage>()->textColor(), 0xC0C0C0u);
    EXPECT_EQ(Shown<windows::GeneralPage>()->backgroundColor(), 0u);
    Press(1087);
    EXPECT_EQ(Int("pl_bg_color"), 0x123456);
    EXPECT_EQ(applied_.size(), 1u);

    // The custom colours are kept for the next opening.
    Open();
    ui_.colorAnswers = {-1};
    Click(1087);
    EXPECT_EQ(ui_.colorDialogs.back().customColors[3], 0x00FF00u);
}

TEST_F(PreferencesTest, PagesVisitedAgainShowWhatIsStagedAndOkWritesIt) {
    settings().WriteInt("preferences", "last_page", 0);
    Open();
    // The staged background from the General page must survive visits to the disk page and the
    // Audio system page before everything is written in one go.
    ui_.colorAnswers = {0x123456};
    Click(1086);
    window()->SelectPage(3);
    auto* buffer = static_cast<QLineEdit*>(window()->pageWindow()->Control(1093));
    // The edit holds the typed text and must show it unchanged when the page is built again.
    buffer->setText("1000");  // as typed
    Combo(1077)->setCurrentIndex(0);
    window()->SelectPage(2);
    Combo(1100)->setCurrentIndex(Combo(1100)->findText("192pt sinc"));

    window()->SelectPage(0);
    auto* general = Shown<windows::GeneralPage>();
    EXPECT_EQ(general->backgroundColor(), 0x123456u);
    // The swatch under the button shows the colour.
    const QImage shown = general->grab().toImage();
    // grab() renders at the device pixel ratio, so the control's centre is scaled to find the
    // matching pixel; the alpha byte is masked off before comparing with the RGB value.
    const QPoint swatch = general->Control(1094)->geometry().center() * shown.devicePixelRatio();
    EXPECT_EQ(shown.pixel(swatch) & 0xFFFFFF, 0x123456u);
    window()->SelectPage(3);
    EXPECT_EQ(static_cast<QLineEdit*>(window()->pageWindow()->Control(1093))->text(), "1000");
    // Index 0 of this combo is "Asynchronous unbuffered", which OK stores as read_mode 1.
    EXPECT_EQ(Combo(1077)->currentText(), "Asynchronous unbuffered");
    window()->SelectPage(2);
    EXPECT_EQ(Combo(1100)->currentText(), "192pt sinc");

    Press(1086);
    EXPECT_EQ(Int("pl_bg_color"), 0x123456);
    EXPECT_EQ(Int("read_buffer"), 1000);
    EXPECT_EQ(Int("read_mode"), 1);
    EXPECT_EQ(Int("resampler_sinc"), 192);
}

TEST_F(PreferencesTest, GeneralPageTrayAndNotificationBoxes) {
    settings().WriteInt("preferences", "last_page", 0);
    Open();
    // Returns the check box with the given id from the page being shown.
    auto box = [this](int id) {
        return static_cast<QCheckBox*>(window()->pageWindow()->Control(id));
    };
    // The defaults: the icon shown, the close box exits, no notes.
    EXPECT_TRUE(box(1090)->isChecked());
    EXPECT_FALSE(box(1091)->isChecked());
    EXPECT_TRUE(box(1091)->isEnabled());
    EXPECT_FALSE(box(1092)->isChecked());
    EXPECT_EQ(box(1090)->text(), "Show an icon in the tray");
    EXPECT_EQ(box(1092)->text(), "Notify on track change");

    box(1092)->click();
    box(1090)->click();
    // Unchecking the tray icon disables the close-to-tray box, because there is no tray left to
    // close into.
    EXPECT_FALSE(box(1091)->isEnabled()) << "no tray to close into";
    EXPECT_EQ(Int("notify_track_change"), -999) << "staged, not written";
    ASSERT_TRUE(WaitForApply(true));
    Press(1088);
    // Apply writes only the keys whose boxes were clicked; the close-to-tray key was never touched
    // and stays unwritten.
    EXPECT_EQ(Int("tray_icon"), 0);
    EXPECT_EQ(Int("notify_track_change"), 1);
    EXPECT_EQ(Int("close_to_tray"), -999) << "untouched";
    EXPECT_EQ(applied_.size(), 1u) << "Apply tells the program";

    Press(1087);
    // Reopening reads the written values back, and the tray box being off disables the
    // close-to-tray box again.
    Open();
    EXPECT_FALSE(box(1090)->isChecked());
    EXPECT_TRUE(box(1092)->isChecked());
    EXPECT_FALSE(box(1091)->isEnabled());
}

TEST_F(PreferencesTest, OkWithNothingStagedAppliesTheStoredColours) {
    // The colours are stored as strings so that the 24-bit masking can be checked: "-1" becomes
    // 0xFFFFFF.
    settings().WriteString("preferences", "pl_bg_color", "255");
    settings().WriteString("preferences", "pl_txt_color", "-1");  // out of range: 24 bits used
    Open();
    EXPECT_EQ(Shown<windows::GeneralPage>()->textColor(), 0xFFFFFFu);
    // OK with nothing staged still passes the stored pair to the program.
    Press(1086);
    EXPECT_EQ(applied_, (std::vector<std::pair<int, int>>{{255, 0xFFFFFF}}));
}

TEST_F(PreferencesTest, StoredValuesOutsideTheListsSelectTheDefaultsWithoutWriting) {
    // Each case stores a raw value and opens the page holding its combo. When the stored value has
    // no matching entry, either the default is shown or, when `shown` is null, nothing is
    // selected.
    struct Case {
        const char* key;
        const char* stored;
        int page;
        int combo;
        const char* shown;  // null: nothing selected
    };
    const Case cases[] = {
        {"resampler_sinc", "100", 2, 1100, "64pt sinc (default)"},
        {"resampler_sinc", "768", 2, 1100, "768pt sinc"},
        {"audio_system_name", "Gone", 2, 1077, nullptr},
        {"audio_system_name", "wavefile", 2, 1077, nullptr},
        {"read_mode", "7", 3, 1077, "Asynchronous buffered (default)"},
        {"read_mode", "-1", 3, 1077, "Synchronous unbuffered"},
        {"read_mode", "x", 3, 1077, "Asynchronous buffered (default)"},
        {"write_mode", "0", 3, 1100, "Synchronous"},
        {"write_mode", "99", 3, 1100, "Asynchronous buffered (default)"},
    };
    for (const Case& c : cases) {
        settings().WriteString("preferences", c.key, c.stored);
        settings().WriteInt("preferences", "last_page", c.page);
        Open();
        QComboBox* combo = Combo(c.combo);
        if (c.shown)
            EXPECT_EQ(combo->currentText().toStdString(), c.shown) << c.key << "=" << c.stored;
        else
            EXPECT_EQ(combo->currentIndex(), -1) << c.key << "=" << c.stored;
        // Showing a default must neither rewrite the stored value nor stage it, so "7" and "x"
        // stay in the file as they were.
        EXPECT_EQ(Text(c.key), c.stored) << "opening writes nothing back";
        EXPECT_EQ(window()->pending().StagedInt(c.key), nullptr);
        // A system that is not there would open the window again as it closes.
        settings().WriteString("preferences", "audio_system_name", "WaveFile");
        Press(1087);
    }
}

TEST_F(PreferencesTest, DiskPageStagesItsFieldsOnOpeningAndOkKeepsEveryOtherLine) {
    const std::string before =
        "; the user's own note\n[quorvel]\nmain_wnd_x=12\nvolume_db=-3.50\n"
        "[preferences]\naudio_system_name=WaveFile\nread_buffer=-5\nunknown_key = kept\n"
        "[alsa]\ndevice=hw:1\n";
    // The file is written in binary mode, so its lines reach the disk exactly as given, including
    // a comment line, other sections and a key with spaces around '='.
    std::ofstream(settings().path(), std::ios::binary) << before;
    settings().WriteInt("preferences", "last_page", 3);
    Open();
    ASSERT_NE(Shown<windows::DiskIoPage>(), nullptr);
    // Opening this page puts the stored numbers into the edits, and doing so stages all of its
    // fields, so Apply is enabled without any user change.
    EXPECT_TRUE(WaitForApply(true)) << "filling the edits counts as changing them";
    for (int id : {1100, 1095, 1105, 1106})
        EXPECT_FALSE(window()->pageWindow()->Control(id)->isEnabled()) << id;
    EXPECT_TRUE(window()->pageWindow()->Control(1093)->isEnabled());
    // The stored -5 is shown as it is, with no clamping to a range.
    EXPECT_EQ(static_cast<QLineEdit*>(window()->pageWindow()->Control(1093))->text(), "-5");
    // Text that is not a number goes through ParseEditNumber and stages 0.
    static_cast<QLineEdit*>(window()->pageWindow()->Control(1104))->setText("abc");
    Combo(1077)->setCurrentIndex(0);
    Press(1086);

    // Every edit is written on OK, including the defaults that were staged on opening; only the
    // combo that was left alone stays unwritten.
    EXPECT_EQ(Int("read_buffer"), -5);
    EXPECT_EQ(Int("read_buffers"), 0) << "no number stages 0";
    EXPECT_EQ(Int("read_mode"), 1);
    EXPECT_EQ(Int("write_buffer"), 65536);
    EXPECT_EQ(Int("min_write_buffers"), 16);
    EXPECT_EQ(Int("max_write_buffers"), 128);
    EXPECT_EQ(Int("write_mode"), -999) << "its combo was not changed";
    // Writing the settings must keep every line the program does not own: the comment, the other
    // sections and the unknown key with its spacing.
    const std::string after = Ini();
    for (const char* line :
         {"; the user's own note\n", "[quorvel]\nmain_wnd_x=12\nvolume_db=-3.50\n",
          "unknown_key = kept\n", "[alsa]\ndevice=hw:1\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n---\n" << after;
}

TEST(ParseEditNumber, ReadsSignedDecimalsAndGivesZeroForAnythingElse) {
    // Surrounding spaces and a leading '+' are accepted. Values outside the int32_t range,
    // trailing text, an empty string and a lone sign all give 0, so 0 cannot be told apart from a
    // failed parse.
    const std::pair<const char*, int32_t> cases[] = {
        {"262144", 262144},
        {"-5", -5},
        {" 7 ", 7},
        {"+3", 3},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"abc", 0},
        {"12abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(windows::ParseEditNumber(text), value) << text;
}

TEST_F(PreferencesTest, MediaLibraryPathsAreWrittenAtOnceAfterEachChange) {
    names_.push_back("media_library");
    // The empty entry between the two ';' is dropped when the list is filled, so two rows appear.
    settings().WriteString("preferences", "music_paths", "a;;b");
    settings().WriteInt("preferences", "last_page", 1);
    Open();
    auto* page = Shown<windows::MediaLibraryPage>();
    ASSERT_NE(page, nullptr);
    QTreeWidget* list = page->list();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), "Path");
    // Remove stays disabled until a row is selected.
    EXPECT_FALSE(page->Control(1087)->isEnabled());

    // Three scripted folder answers: a path, an empty answer that counts as a cancel, and a name
    // containing ';', which is refused with a message.
    ui_.folderAnswers = {"/music/new", "", "/odd;name"};
    Click(1086);
    // Each addition rewrites the whole list at once, each path followed by ';', so "a;;b" comes
    // back as "a;b;" plus the new path.
    EXPECT_EQ(Text("music_paths"), "a;b;/music/new;");
    EXPECT_EQ(ui_.folderDialogs.front(), "Select music path");
    Click(1086);  // cancelled
    Click(1086);  // refused: ";" separates the paths
    EXPECT_EQ(Text("music_paths"), "a;b;/music/new;");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text.rfind("Quorvel cannot", 0), 0u);

    // Selecting rows 0 and 2 and removing them in one click leaves only "b", written at once, and
    // disables Remove again.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(page->Control(1087)->isEnabled());
    Click(1087);
    EXPECT_EQ(Text("music_paths"), "b;");
    EXPECT_FALSE(page->Control(1087)->isEnabled());

    // Column width and order are saved when the window closes, under keys ending in "_00" for
    // column 0.
    list->header()->resizeSection(0, 222);
    Press(1087);
    EXPECT_EQ(Int("music_path_width_00"), 222);
    EXPECT_EQ(Int("music_path_order_00"), 0);
}

TEST_F(PreferencesTest, PluginPageIsCreatedOverThePageAreaAndDeletedWhenLeft) {
    Open();
    // A plugin page is created by the plugin as a child of the window and placed at the top-left
    // corner of the page area control; the window keeps no page of its own at the same time.
    window()->SelectPage(OutputPage("WaveFile"));
    ASSERT_EQ(pageLog_.created, 1);
    EXPECT_EQ(pageLog_.parent, static_cast<void*>(window()));
    EXPECT_EQ(pageLog_.at, window()->Control(1083)->geometry().topLeft());
    EXPECT_EQ(window()->pageWindow(), nullptr) << "no page of the window's own";
    EXPECT_EQ(Int("last_page"), OutputPage("WaveFile"));

    // Leaving destroys the WaveFile page first. The Null output is still asked for a page but
    // creates none, and last_page is written anyway.
    window()->SelectPage(OutputPage("Null"));  // Null offers no page
    EXPECT_EQ(pageLog_.destroyed, 1);
    EXPECT_EQ(pagesAsked_, (std::vector<std::string>{"WaveFile", "Null"}));
    EXPECT_EQ(Int("last_page"), OutputPage("Null"));
    window()->SelectPage(OutputPage("WaveFile"));
    // The page that is open when the window closes is destroyed too, which makes two destructions
    // in all.
    Press(1087);
    EXPECT_EQ(pageLog_.destroyed, 2) << "closing deletes the page";
}

TEST_F(PreferencesTest, MissingSystemOpensTheAudioPageAndAnOutputThatFailsIsReported) {
    // A stored system that is not registered makes the start open the preferences on the Audio
    // system page with nothing selected.
    settings().WriteString("preferences", "audio_system_name", "Gone");
    audio_->Start(nullptr);
    ASSERT_NE(window(), nullptr) << "the start opened the preferences";
    EXPECT_EQ(Int("last_page"), 2);
    ASSERT_NE(Shown<windows::AudioSystemPage>(), nullptr);
    EXPECT_EQ(Combo(1077)->currentIndex(), -1);

    // Closing without a choice tries again, and opens the window again.
    Press(1087);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(audio_->IsRunning());

    // Opening the output fails now: OK still closes the window, and exactly one message names the
    // system that could not start.
    output_.openResult = false;
    Combo(1077)->setCurrentIndex(Combo(1077)->findText("WaveFile"));
    Press(1086);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(audio_->IsRunning());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "Quorvel cannot initialize the audio system: WaveFile");
}

TEST_F(PreferencesTest, SecondCommandFocusesTheOpenWindow) {
    // A second open brings forward the window that is already open and returns it instead of
    // creating another.
    PreferencesWindow* first = Open();
    EXPECT_EQ(Open(), first);
}

// The real output plugins: their pages lie inside the page area, headed as the window's own
// pages are, and store their choice.
QRect RectIn(QWidget* window, QWidget* widget) {
    // Maps the widget's top-left corner into the window's coordinates, so widgets at different
    // depths can be compared with the page area.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

void ExpectInsideThePageArea(PreferencesWindow* window, const std::string& system) {
    const QRect area = window->Control(1083)->geometry();
    QWidget* page = nullptr;
    // The plugin page is taken to be a visible direct child placed exactly at the page area's
    // top-left corner; if several match, the last one wins.
    for (auto* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->geometry().topLeft() == area.topLeft()) page = child;
    ASSERT_NE(page, nullptr) << system;
    // Every visible descendant of the page, however deep, must lie wholly within the page area.
    for (auto* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        EXPECT_TRUE(area.contains(RectIn(window, widget)))
            << system << ": " << widget->metaObject()->className() << " runs past the page area";
    }
    // The heading: at the place of the window's own pages' headings, in capitals.
    window->SelectPage(3);
    QLabel* own = nullptr;
    for (auto* label : window->pageWindow()->findChildren<QLabel*>())
        if (label->text() == "DISK I/O SETTINGS") own = label;
    ASSERT_NE(own, nullptr);
    const QRect ownHeading = RectIn(window, own);
    ASSERT_TRUE(window->SelectPage(
        windows::OutputPageNumber({"ALSA", "PulseAudio", "WaveFile", "Null"}, system)));
    auto* heading = window->findChild<QLabel*>("heading");
    ASSERT_NE(heading, nullptr) << system;
    EXPECT_EQ(heading->text(), heading->text().toUpper()) << system;
    EXPECT_TRUE(heading->text().startsWith(QString::fromStdString(system).toUpper())) << system;
    const QRect shown = RectIn(window, heading);
    // The inked text starts one margin inside the label on each side and is as large as the font
    // metrics say the text is.
    const QRect inked(shown.topLeft() + QPoint(heading->margin(), heading->margin()),
                      heading->fontMetrics().size(0, heading->text()));
    // The heading text may be off by at most 1 pixel horizontally and 2 vertically from the
    // window's own heading.
    EXPECT_LE(std::abs(inked.left() - ownHeading.left()), 1) << system;
    EXPECT_LE(std::abs(inked.top() - ownHeading.top()), 2) << system;
}

TEST(PreferencesWithPlugins, OutputPagesLieInsideThePageAreaAndStoreTheirChoice) {
    EnsureApp();
    kit::RecordingUiServices ui;
    kit::SetUi(&ui);
    playback_test::TempSettings temp;
    // A device that is not present stays listed by its long name.
    temp.file().WriteString("alsa", "device", "plughw:CARD=" + std::string(150, 'X') + ",DEV=0");
    const char* bin = std::getenv("QUORVEL_BIN_DIR");
    host::HostEnvironment env;
    // Plugins load from QUORVEL_BIN_DIR when it is set, otherwise from the current folder.
    env.programFolder = std::string(bin ? bin : ".") + "/";
    env.settingsFolder = temp.folder().string() + "/";
    env.settingsPath = temp.file().path();
    env.settingsObject = &temp.file();
    ASSERT_TRUE(host::LoadPlugins(env));

    QPointer<QWidget> slot;
    windows::PreferencesMemory memory;
    windows::PreferencesEnv prefs;
    prefs.settings = &temp.file();
    windows::ShowPreferences(slot, memory, prefs);
    auto* window = qobject_cast<PreferencesWindow*>(slot.data());
    ASSERT_NE(window, nullptr);
    for (const char* system : {"ALSA", "PulseAudio", "WaveFile", "Null"}) {
        bool found = false;
        // Output names are looked up by their text in the tree. Making an item current must show
        // that output's plugin page, just as a user's click would.
        for (QTreeWidgetItemIterator it(window->tree()); *it; ++it) {
            if ((*it)->text(0) != system) continue;
            window->tree()->setCurrentItem(*it);
            found = true;
        }
        ASSERT_TRUE(found) << system << " is listed under Audio system";
        ASSERT_NE(window->pluginPage(), nullptr) << system;
        ExpectInsideThePageArea(window, system);
    }

    ASSERT_TRUE(window->SelectPage(
        windows::OutputPageNumber({"ALSA", "PulseAudio", "WaveFile", "Null"}, "WaveFile")));
    auto* path = window->findChild<QLineEdit*>("path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->window(), window);
    // The edit counts as changed only when it is marked modified, and editingFinished is emitted
    // by hand as if focus had left it. The plugin must then write the path at once.
    path->setText("/tmp/chosen.wav");
    path->setModified(true);
    emit path->editingFinished();
    EXPECT_EQ(temp.file().ReadString("wavefile", "path", ""), "/tmp/chosen.wav");

    static_cast<QPushButton*>(window->Control(1087))->click();
    // Clicking the window's button destroys the window only through the event loop, so the loop is
    // run until the slot is cleared; UI services are then unhooked.
    EXPECT_TRUE(ServeUntil([&] { return slot.isNull(); }));
    kit::SetUi(nullptr);
}

}  // namespace
