/*
 * Preferences pages: General, Media library, Playback, Audio system, Disk I/O and Playback active.
 * Each page reaches its controls by numeric id through Control. Each page fills its controls from
 * the value a page shows, which is the change staged in PendingSettings if there is one, else the
 * stored setting. Most edits are only staged there, to be written on OK or Apply. The music paths,
 * the path list's column layout and the audio system name are written to the settings file at
 * once. Most signal handlers are connected after the first values are set, so opening a page
 * stages nothing; the Disk I/O number edits are the exception.
 */
#include "windows/preferences_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "desktop/desktop_settings.h"
#include "kit/ui_services.h"
#include "playback/replay_gain.h"
#include "settings/settings_file.h"
#include "windows/pending_settings.h"

namespace windows {

namespace {

constexpr char kBackgroundKey[] = "pl_bg_color";
constexpr char kTextKey[] = "pl_txt_color";
constexpr char kMusicPathsKey[] = "music_paths";
constexpr char kAudioSystemKey[] = "audio_system_name";
constexpr char kResamplerKey[] = "resampler_sinc";
// ALSA's "default" device reaches PipeWire or PulseAudio on a desktop.
constexpr char kDefaultAudioSystem[] = "ALSA";
// The Audio system page stores this point count when nothing else is chosen;
// kDefaultResamplerIndex points at its entry in kResamplerEntries.
constexpr int kDefaultSinc = 64;
constexpr int kDefaultPathWidth = 355;

struct ResamplerEntry {
    const char* text;
    int points;
};
constexpr ResamplerEntry kResamplerEntries[] = {
    {"16pt sinc", 16},   {"64pt sinc (default)", 64}, {"192pt sinc", 192},
    {"384pt sinc", 384}, {"512pt sinc", 512},         {"768pt sinc", 768},
};
// Index of "64pt sinc (default)", selected when the shown point count matches no entry.
constexpr int kDefaultResamplerIndex = 1;

// The General page's check boxes of the tray icon and the track notifications.
constexpr int kTrayIconBox = 1090;
constexpr int kCloseToTrayBox = 1091;
constexpr int kNotifyBox = 1092;
// A General page check box: its control id, settings key and default. OnInit and OnCommand walk
// kDesktopBoxes, so all three boxes are read and staged the same way.
struct DesktopBox {
    int id;
    const char* key;
    int def;
};
constexpr DesktopBox kDesktopBoxes[] = {
    {kTrayIconBox, desktop::kTrayIconKey, desktop::kTrayIconDefault},
    {kCloseToTrayBox, desktop::kCloseToTrayKey, desktop::kCloseToTrayDefault},
    {kNotifyBox, desktop::kNotifyTrackChangeKey, desktop::kNotifyTrackChangeDefault},
};

// Ids of the Playback page's controls.
constexpr int kGaplessBox = 1090;
constexpr int kPreventClippingBox = 1091;
constexpr int kReplayGainCombo = 1077;
constexpr int kPreampBox = 1093;
constexpr int kDefaultGainBox = 1095;
// In the order of the stored modes, 0 to 3.
constexpr const char* kReplayGainModes[] = {
    "Off (default)",
    "Track",
    "Album",
    "Album, track while shuffling",
};

// The low 24 bits as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
QColor ToQColor(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// For example, Key("music_path_width_%02d", 0) gives "music_path_width_00"; text past 63
// characters is cut off.
std::string Key(const char* format, int index) {
    char key[64];
    std::snprintf(key, sizeof(key), format, index);
    return key;
}

// What a page shows for `key`: the value staged for OK or Apply if there is one, so that
// coming back to a page shows the user's change, else the stored value.
int32_t ShownInt(const PageContext& context, const char* key, int def) {
    if (const int32_t* staged = context.pending.StagedInt(key)) return *staged;
    return context.settings.ReadInt(kPreferencesSection, key, def);
}

// Masked to 24 bits, so a shown -1 becomes 0xFFFFFFFF and then 0xFFFFFF.
uint32_t ShownColor(const PageContext& context, const char* key, int def) {
    return static_cast<uint32_t>(ShownInt(context, key, def)) & 0xFFFFFF;
}

}  // namespace

// Unlike ShownColor, this ignores staged changes and returns only what is in the settings file.
uint32_t StoredColor(const SettingsFile& settings, const char* key, int def) {
    return static_cast<uint32_t>(settings.ReadInt(kPreferencesSection, key, def)) & 0xFFFFFF;
}

// Trims spaces and tabs, takes one optional sign, then digits only. Anything else, an empty text
// or a value outside int32 gives 0: " -12 " gives -12, "+7" gives 7, while "12a" and "-" give 0.
int32_t ParseEditNumber(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return 0;
    std::string number = text.substr(begin, end - begin + 1);
    size_t i = 0;
    bool negative = false;
    if (number[0] == '-' || number[0] == '+') negative = number[i++] == '-';
    if (i == number.size()) return 0;
    long long value = 0;
    for (; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9') return 0;
        value = value * 10 + (number[i] - '0');
        // Stops once the value passes INT_MAX + 1, so it never overflows long long. INT_MAX + 1
        // itself is kept so that "-2147483648" can still become INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    value = negative ? -value : value;
    // "2147483648" arrives here as INT_MAX + 1 and gives 0; with a leading '-' it is INT_MIN and
    // is kept.
    if (value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int32_t>(value);
}

// ---- General -------------------------------------------------------------------------

GeneralPage::GeneralPage(PageContext context, std::array<uint32_t, 16>& customColors)
    : context_(context), customColors_(customColors) {}

bool GeneralPage::OnInit() {
    // The two thin bars under the buttons are where the swatches are painted.
    for (int id : {1094, 1096}) {
        if (QWidget* bar = Control(id)) bar->hide();
    }
    background_ = ShownColor(context_, kBackgroundKey, kDefaultBackgroundColor);
    text_ = ShownColor(context_, kTextKey, kDefaultTextColor);
    // A box shows checked for any nonzero shown value.
    for (const DesktopBox& box : kDesktopBoxes) {
        static_cast<QCheckBox*>(Control(box.id))
            ->setChecked(ShownInt(context_, box.key, box.def) != 0);
    }
    // Runs after the boxes are set, so close-to-tray starts disabled when the tray icon box is
    // clear.
    EnableCloseToTray();
    return true;
}

void GeneralPage::EnableCloseToTray() {
    // Without the icon there is no tray to close into.
    const bool trayIcon = static_cast<QCheckBox*>(Control(kTrayIconBox))->isChecked();
    Control(kCloseToTrayBox)->setEnabled(trayIcon);
}

void GeneralPage::OnCommand(int id) {
    switch (id) {
        // 1086 and 1087 pick the background and the text colour; 1088 puts both back to their
        // defaults and stages them, so OK or Apply writes the defaults.
        case 1086:
            ChooseColor(background_, kBackgroundKey);
            return;
        case 1087:
            ChooseColor(text_, kTextKey);
            return;
        case 1088:
            background_ = kDefaultBackgroundColor;
            text_ = kDefaultTextColor;
            context_.pending.StageInt(kBackgroundKey, static_cast<int32_t>(background_));
            context_.pending.StageInt(kTextKey, static_cast<int32_t>(text_));
            update();
            return;
        default:
            break;
    }
    // Any other id is matched against the desktop boxes. A match stages 1 or 0 and sets the
    // close-to-tray box's state again, because the tray icon box may just have changed.
    for (const DesktopBox& box : kDesktopBoxes) {
        if (box.id != id) continue;
        const bool checked = static_cast<QCheckBox*>(Control(id))->isChecked();
        context_.pending.StageInt(box.key, checked ? 1 : 0);
        EnableCloseToTray();
    }
}

void GeneralPage::ChooseColor(uint32_t& color, const char* key) {
    // The dialog always starts at black; the custom colours carry the user's own.
    uint32_t chosen = 0;
    // A cancelled dialog leaves the colour and the staged value as they were. A chosen colour is
    // masked to 24 bits, like a stored one.
    if (!kit::Ui().ColorDialog(this, 0, customColors_, chosen)) return;
    color = chosen & 0xFFFFFF;
    context_.pending.StageInt(key, static_cast<int32_t>(color));
    update();
}

void GeneralPage::OnPaint(QPainter& painter) {
    // The swatches are painted at the hidden bars' geometry, each in the colour the page holds,
    // staged or not.
    if (QWidget* bar = Control(1094)) painter.fillRect(bar->geometry(), ToQColor(background_));
    if (QWidget* bar = Control(1096)) painter.fillRect(bar->geometry(), ToQColor(text_));
}

// ---- Media library -------------------------------------------------------------------

QTreeWidget* MediaLibraryPage::list() const {
    return static_cast<QTreeWidget*>(Control(1076));
}

bool MediaLibraryPage::OnInit() {
    QTreeWidget* paths = list();
    paths->setSelectionMode(QAbstractItemView::ExtendedSelection);
    paths->setSelectionBehavior(QAbstractItemView::SelectRows);
    paths->setAllColumnsShowFocus(true);
    paths->setColumnCount(1);
    paths->setHeaderLabels({QStringLiteral("Path")});
    QHeaderView* header = paths->header();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    // The single column's width comes from its stored entry, or 355 when there is none.
    header->resizeSection(
        0, context_.settings.ReadInt(kPreferencesSection, Key("music_path_width_%02d", 0),
                                     kDefaultPathWidth));
    // With one column its order can only be 0; anything else stored is left alone.
    const int order =
        context_.settings.ReadInt(kPreferencesSection, Key("music_path_order_%02d", 0), 0);
    if (order >= 0 && order < header->count()) header->moveSection(header->visualIndex(0), order);

    const std::string stored =
        context_.settings.ReadString(kPreferencesSection, kMusicPathsKey, "");
    size_t start = 0;
    // The stored text is split at ';'. "a;b;" gives "a" and "b", and empty pieces from ";;" or a
    // trailing ";" are skipped. The loop ends once start passes the text's end.
    while (start <= stored.size()) {
        size_t end = stored.find(';', start);
        if (end == std::string::npos) end = stored.size();
        if (end > start)
            new QTreeWidgetItem(paths, {QString::fromStdString(stored.substr(start, end - start))});
        start = end + 1;
    }
    // Remove starts disabled; RecordSelection enables it whenever rows are selected.
    Control(1087)->setEnabled(false);
    connect(paths, &QTreeWidget::itemSelectionChanged, this, [this] { RecordSelection(); });
    return true;
}

void MediaLibraryPage::RecordSelection() {
    // Rows are recorded in ascending order at each selection change, and RemoveSelected works from
    // this list.
    selectedRows_.clear();
    QTreeWidget* paths = list();
    for (int row = 0; row < paths->topLevelItemCount(); ++row) {
        if (paths->topLevelItem(row)->isSelected()) selectedRows_.push_back(row);
    }
    Control(1087)->setEnabled(!selectedRows_.empty());
}

void MediaLibraryPage::OnCommand(int id) {
    if (id == 1086) AddPath();
    if (id == 1087) RemoveSelected();
}

void MediaLibraryPage::AddPath() {
    const std::string folder = kit::Ui().FolderDialog(this, "Select music path");
    // An empty answer is taken as a cancelled dialog.
    if (folder.empty()) return;
    // ";" separates the stored paths: such a folder would come back as two wrong ones.
    if (folder.find(';') != std::string::npos) {
        kit::Ui().MessageBox(this, "Quorvel error",
                             "Quorvel cannot add a music path that contains \";\":\n\n" + folder);
        return;
    }
    // The path is added and written at once, not staged, so the list does not wait for OK or
    // Apply.
    new QTreeWidgetItem(list(), {QString::fromStdString(folder)});
    StorePaths();
}

void MediaLibraryPage::RemoveSelected() {
    std::vector<int> rows = selectedRows_;
    // Rows are removed from the highest down, so each removal leaves the smaller rows in place.
    // Removing rows 1 and 3 of A, B, C, D takes D, then B, and leaves A, C.
    std::sort(rows.rbegin(), rows.rend());
    QTreeWidget* paths = list();
    {
        // With signals blocked, RecordSelection does not run while items are taken out; the
        // recorded rows are cleared and Remove disabled right after instead.
        const QSignalBlocker quiet(paths);
        for (int row : rows) delete paths->takeTopLevelItem(row);
    }
    selectedRows_.clear();
    StorePaths();
    Control(1087)->setEnabled(false);
}

void MediaLibraryPage::StorePaths() {
    // Each path is followed by ";", as in "/a;/b;", which OnInit's split reads back.
    std::string joined;
    QTreeWidget* paths = list();
    for (int row = 0; row < paths->topLevelItemCount(); ++row)
        joined += paths->topLevelItem(row)->text(0).toStdString() + ";";
    context_.settings.WriteString(kPreferencesSection, kMusicPathsKey, joined);
}

void MediaLibraryPage::OnDestroy() {
    // Each position's logical column and each column's width are written in one WriteEntries call,
    // directly rather than staged.
    QHeaderView* header = list()->header();
    std::vector<kit::IniEntry> layout;
    for (int position = 0; position < header->count(); ++position)
        layout.push_back({kPreferencesSection, Key("music_path_order_%02d", position),
                          std::to_string(header->logicalIndex(position))});
    for (int column = 0; column < header->count(); ++column)
        layout.push_back({kPreferencesSection, Key("music_path_width_%02d", column),
                          std::to_string(header->sectionSize(column))});
    context_.settings.WriteEntries(layout);
}

// ---- Playback ------------------------------------------------------------------------

namespace {

// The stored value as the Player reads it (out-of-range values clamped, unknown modes
// off), unless a change of it is staged.
int ShownOr(const PageContext& context, const char* key, int stored) {
    const int32_t* staged = context.pending.StagedInt(key);
    return staged ? *staged : stored;
}

}  // namespace

bool PlaybackPage::OnInit() {
    // ReadPlaybackSettings gives the values as the player reads them, and ShownOr puts any staged
    // change in their place.
    const playback::PlaybackSettings stored = playback::ReadPlaybackSettings(context_.settings);
    static_cast<QCheckBox*>(Control(kGaplessBox))
        ->setChecked(ShownOr(context_, playback::kGaplessKey, stored.gapless) != 0);
    static_cast<QCheckBox*>(Control(kPreventClippingBox))
        ->setChecked(ShownOr(context_, playback::kReplayGainPreventClippingKey,
                             stored.preventClipping) != 0);
    SetUpModeCombo(
        ShownOr(context_, playback::kReplayGainModeKey, static_cast<int>(stored.replayGainMode)));
    SetUpGainBox(kPreampBox, playback::kReplayGainPreampKey,
                 ShownOr(context_, playback::kReplayGainPreampKey,
                         static_cast<int>(std::lround(stored.preampDb))));
    SetUpGainBox(kDefaultGainBox, playback::kReplayGainDefaultKey,
                 ShownOr(context_, playback::kReplayGainDefaultKey,
                         static_cast<int>(std::lround(stored.defaultDb))));
    EnableGainControls();
    return true;
}

void PlaybackPage::SetUpModeCombo(int shown) {
    auto* combo = static_cast<QComboBox*>(Control(kReplayGainCombo));
    for (size_t mode = 0; mode < std::size(kReplayGainModes); ++mode)
        combo->addItem(QString::fromLatin1(kReplayGainModes[mode]), static_cast<int>(mode));
    const int index = combo->findData(shown);
    // A shown mode outside 0 to 3 finds no item and selects Off.
    combo->setCurrentIndex(index < 0 ? 0 : index);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
        if (index < 0) return;
        context_.pending.StageInt(playback::kReplayGainModeKey, combo->itemData(index).toInt());
        EnableGainControls();
    });
}

void PlaybackPage::SetUpGainBox(int id, const char* key, int shown) {
    auto* box = static_cast<QSpinBox*>(Control(id));
    box->setRange(playback::kMinPreampDb, playback::kMaxPreampDb);
    box->setSuffix(QStringLiteral(" dB"));
    // Out-of-range values show at the nearer end of the range. valueChanged is not yet connected,
    // so this stages nothing.
    box->setValue(std::clamp(shown, playback::kMinPreampDb, playback::kMaxPreampDb));
    // Connected after the value is set, so that opening the page stages nothing.
    connect(box, &QSpinBox::valueChanged, this,
            [this, key](int value) { context_.pending.StageInt(key, value); });
}

void PlaybackPage::EnableGainControls() {
    // With ReplayGain off the gains and the clipping guard do nothing.
    const bool on = static_cast<QComboBox*>(Control(kReplayGainCombo))->currentIndex() > 0;
    for (int id : {kPreampBox, kDefaultGainBox, kPreventClippingBox}) Control(id)->setEnabled(on);
}

void PlaybackPage::OnCommand(int id) {
    // Only the gapless and clipping boxes are handled here; any other id stages nothing.
    const char* key = id == kGaplessBox           ? playback::kGaplessKey
                      : id == kPreventClippingBox ? playback::kReplayGainPreventClippingKey
                                                  : nullptr;
    if (!key) return;
    context_.pending.StageInt(key, static_cast<QCheckBox*>(Control(id))->isChecked() ? 1 : 0);
}

// ---- Audio system --------------------------------------------------------------------

bool AudioSystemPage::OnInit() {
    auto* systems = static_cast<QComboBox*>(Control(1077));
    auto* resampler = static_cast<QComboBox*>(Control(1100));
    const std::string stored =
        context_.settings.ReadString(kPreferencesSection, kAudioSystemKey, kDefaultAudioSystem);
    for (const std::string& name : systems_) systems->addItem(QString::fromStdString(name));
    // A stored name no plugin offers selects nothing.
    auto found = std::find(systems_.begin(), systems_.end(), stored);
    // A stored name the list lacks leaves the box with no current item.
    systems->setCurrentIndex(found == systems_.end() ? -1
                                                     : static_cast<int>(found - systems_.begin()));

    const int points = ShownInt(context_, kResamplerKey, kDefaultSinc);
    int selected = kDefaultResamplerIndex;
    for (size_t i = 0; i < std::size(kResamplerEntries); ++i) {
        resampler->addItem(QString::fromLatin1(kResamplerEntries[i].text),
                           kResamplerEntries[i].points);
        // A shown count that matches no entry, such as 100, keeps the 64pt default selected, and
        // nothing is staged until the user changes a box.
        if (kResamplerEntries[i].points == points) selected = static_cast<int>(i);
    }
    resampler->setCurrentIndex(selected);

    connect(systems, &QComboBox::currentIndexChanged, this, [this, systems](int index) {
        if (index >= 0) {
            // Taken at once, so that the audio system restarts with it when the window
            // closes, whether by OK or Cancel.
            context_.settings.WriteString(kPreferencesSection, kAudioSystemKey,
                                          systems->itemText(index).toStdString());
        }
        // A change of system also stages the resampler's current point count.
        StageResampler();
    });
    // Both handlers are connected after the current indexes are set, so opening the page writes
    // and stages nothing.
    connect(resampler, &QComboBox::currentIndexChanged, this, [this] { StageResampler(); });
    return true;
}

void AudioSystemPage::StageResampler() {
    auto* resampler = static_cast<QComboBox*>(Control(1100));
    const int index = resampler->currentIndex();
    if (index < 0) return;
    context_.pending.StageInt(kResamplerKey, resampler->itemData(index).toInt());
}

// ---- Disk I/O ------------------------------------------------------------------------

bool DiskIoPage::OnInit() {
    // Each call gives the default stored value and the entry to select when the shown value
    // matches none: a read_mode of 5 shows "Asynchronous buffered (default)".
    SetUpModeCombo(1077, "read_mode", 2,
                   {{"Asynchronous unbuffered", 1},
                    {"Asynchronous buffered (default)", 2},
                    {"Synchronous unbuffered", -1}},
                   1);
    SetUpModeCombo(1100, "write_mode", 1,
                   {{"Asynchronous buffered (default)", 1},
                    {"Asynchronous write-through", 2},
                    {"Asynchronous unbuffered", 3},
                    {"Synchronous", 0}},
                   0);
    // Filling an edit counts as a change of it, so all five are staged at once.
    SetUpNumberEdit(1093, "read_buffer", 262144);
    SetUpNumberEdit(1104, "read_buffers", 3);
    SetUpNumberEdit(1095, "write_buffer", 65536);
    SetUpNumberEdit(1105, "min_write_buffers", 16);
    SetUpNumberEdit(1106, "max_write_buffers", 128);
    // The program writes no files through these settings: they are shown, not edited.
    for (int id : {1100, 1095, 1105, 1106, 2001, 2002, 2003, 2004, 2005, 2006, 2007}) {
        if (QWidget* control = Control(id)) control->setEnabled(false);
    }
    return true;
}

void DiskIoPage::SetUpModeCombo(int id, const char* key, int storedDefault,
                                const std::vector<std::pair<const char*, int>>& entries,
                                int fallbackIndex) {
    auto* combo = static_cast<QComboBox*>(Control(id));
    const int stored = ShownInt(context_, key, storedDefault);
    int selected = fallbackIndex;
    for (size_t i = 0; i < entries.size(); ++i) {
        combo->addItem(QString::fromLatin1(entries[i].first), entries[i].second);
        if (entries[i].second == stored) selected = static_cast<int>(i);
    }
    combo->setCurrentIndex(selected);
    // Connected after the selection is set, so filling the box stages nothing.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, key](int index) {
        if (index >= 0) context_.pending.StageInt(key, combo->itemData(index).toInt());
    });
}

void DiskIoPage::SetUpNumberEdit(int id, const char* key, int def) {
    auto* edit = static_cast<QLineEdit*>(Control(id));
    // Digits only, as typed; a stored negative number is still shown as it is.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    connect(edit, &QLineEdit::textChanged, this, [this, key](const QString& text) {
        // Every text change stages the parsed number; an emptied field stages 0.
        context_.pending.StageInt(key, ParseEditNumber(text.toStdString()));
    });
    edit->setText(QString::number(ShownInt(context_, key, def)));
}

// ---- Playback active -----------------------------------------------------------------

void PlaybackActivePage::OnCommand(int id) {
    if (id != 1086) return;
    // The button is disabled before the callback runs, so a second press cannot call it again; an
    // unset callback is skipped.
    Control(1086)->setEnabled(false);
    if (stopPlayback_) stopPlayback_();
}

}  // namespace windows
