/*
 * Runs the preferences window from opening to closing. OnInit reads the stored position and last
 * page, fills the page tree from the registered plugin names and releases the audio system when no
 * track is loaded. Selecting a tree item calls ShowPage, which drops the previous page and builds
 * either a page dialog or an output plugin's own settings page in the page area. OK and Apply
 * write the staged PendingSettings and pass the stored colours and playback settings on, while a
 * timer keeps Apply enabled only while something is staged. OnDestroy restarts the audio system,
 * resumes any stopped track and saves the window position; ShowPreferences and ClosePreferences
 * keep at most one window in the caller's slot.
 */
#include "windows/preferences_window.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playback/replay_gain.h"
#include "plugin_host/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/pending_settings.h"
#include "windows/preferences_pages.h"

namespace windows {

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

// Each tree item holds its page number under this role in column 0, and FillTree, ShowPage and
// SelectPage all read it from there.
constexpr int kPageRole = Qt::UserRole;
// Apply's enabled state is polled, so it can trail a staged change by up to this many
// milliseconds.
constexpr int kApplyPeriodMs = 50;
constexpr int kOkButton = 1086;
constexpr int kCancelButton = 1087;
constexpr int kApplyButton = 1088;
constexpr int kPageArea = 1083;
constexpr int kTree = 1085;
constexpr char kDevicePrefix[] = "audio_device";         // 12 characters
constexpr size_t kDeviceNameStart = 13;                  // after "audio_device:"
constexpr char kMediaLibraryPrefix[] = "media_library";  // 13 characters

// A search that starts at position 0 can only match there, which makes this a prefix test.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// For example, "audio_device:out" (16 characters) gives "out", while "audio_device:" (13
// characters) gives an empty name because the size is not above 13.
std::string SystemOf(const std::string& deviceName) {
    return deviceName.size() > kDeviceNameStart ? deviceName.substr(kDeviceNameStart) : "";
}

// A null parent makes a top-level item of `tree`; otherwise the item becomes a child of `parent`.
QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, QTreeWidget* tree, const std::string& text,
                         int page) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(text));
    item->setData(0, kPageRole, page);
    return item;
}

}  // namespace

PreferencesWindow::PreferencesWindow(PreferencesEnv env, PreferencesMemory& memory)
    : env_(std::move(env)), memory_(memory) {
    // A caller may supply its own name list and page factory; only the hooks left empty fall back
    // to the plugin host's.
    if (!env_.registeredNames) env_.registeredNames = [] { return host::RegisteredNames(""); };
    if (!env_.createPage) env_.createPage = host::CreateAudioPropertiesPage;
}

PreferencesWindow::~PreferencesWindow() = default;

// When this returns false, ShowPreferences clears its slot again.
bool PreferencesWindow::Create() {
    if (!kit::Dialog::Create(res::kPreferencesDialog, nullptr)) return false;
    show();
    raise();
    activateWindow();
    return true;
}

QTreeWidget* PreferencesWindow::tree() const {
    return static_cast<QTreeWidget*>(Control(kTree));
}

bool PreferencesWindow::OnInit() {
    setWindowTitle(QStringLiteral("Quorvel preferences"));
    // This must exist before the selection below, because setCurrentItem reaches ShowPage, which
    // takes a reference to it.
    pending_ = std::make_unique<PendingSettings>(*env_.settings, kPreferencesSection);
    move(env_.settings->ReadInt(kPreferencesSection, "preferences_wnd_x", 0),
         env_.settings->ReadInt(kPreferencesSection, "preferences_wnd_y", 50));
    // Read before FillTree, which uses it to find the item to select.
    rememberedPage_ = env_.settings->ReadInt(kPreferencesSection, "last_page", kGeneralPage);
    FillTree();

    // With nothing loaded the devices are let go, so that the outputs' pages can list and
    // choose them; the audio system starts again when the window closes.
    if (!TrackLoaded() && env_.audio) env_.audio->Stop();

    QTreeWidget* pages = tree();
    pages->setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected before setCurrentItem so that selecting the remembered item also shows its page.
    connect(pages, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = tree()->selectedItems();
        if (!selected.isEmpty()) ShowPage(selected.front());
    });
    // This can be null when no remembered page matches and no output is registered; the page area
    // then stays empty until an item is clicked.
    if (itemToSelect_) pages->setCurrentItem(itemToSelect_);
    pages->setFocus();

    SetTimer(kApplyTimer, kApplyPeriodMs);
    // Disabled until the first timer tick finds something staged.
    Control(kApplyButton)->setEnabled(false);
    return true;
}

void PreferencesWindow::FillTree() {
    QTreeWidget* pages = tree();
    std::vector<QTreeWidgetItem*> items;
    items.push_back(AddItem(nullptr, pages, "General", kGeneralPage));
    // Stops at the first media-library name, so the entry appears at most once.
    for (const std::string& name : env_.registeredNames()) {
        if (!StartsWith(name, kMediaLibraryPrefix)) continue;
        items.push_back(AddItem(nullptr, pages, "Media library", kMediaLibraryPage));
        break;
    }
    items.push_back(AddItem(nullptr, pages, "Playback", kPlaybackPage));
    QTreeWidgetItem* audio = nullptr;
    const std::vector<std::string> systems = AudioSystems();
    for (const std::string& system : systems) {
        // The Audio system parent is created with the first output, so with no outputs neither it
        // nor its children are added.
        if (!audio) {
            audio = AddItem(nullptr, pages, "Audio system", kAudioSystemPage);
            items.push_back(audio);
        }
        items.push_back(AddItem(audio, pages, system, OutputPageNumber(systems, system)));
    }
    if (audio) audio->setExpanded(true);
    items.push_back(AddItem(nullptr, pages, "Disk I/O", kDiskIoPage));
    // When several items share a number, such as two outputs of the same name, the last one wins.
    for (QTreeWidgetItem* item : items) {
        if (item->data(0, kPageRole).toInt() == rememberedPage_) itemToSelect_ = item;
    }
    // A remembered page that is not in the tree (its plugin is gone, say) opens the Audio
    // system page rather than an empty page area.
    if (!itemToSelect_) itemToSelect_ = audio;
}

int OutputPageNumber(const std::vector<std::string>& systems, const std::string& system) {
    // Numbered from the system's name, not from its place in the registrations, which
    // moves with the order the plugins load in: so "last_page" finds the same output's page
    // after a restart, and after a plugin is added or removed. Names that meet on a number
    // take the next free one, in byte order of the names.
    constexpr int kSlots = kLastPluginPage - kFirstPluginPage + 1;
    std::vector<std::string> sorted = systems;
    std::sort(sorted.begin(), sorted.end());
    // Duplicates are removed so that a repeated name does not take a second slot.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::array<bool, kSlots> taken{};
    // Capping at kSlots means that by the time a name is reached, fewer than 100 slots are taken,
    // so the probe below always finds a free one.
    for (size_t i = 0; i < sorted.size() && i < kSlots; ++i) {
        uint32_t hash = 2166136261u;  // FNV-1a: the same number on every build and run
        for (unsigned char c : sorted[i]) hash = (hash ^ c) * 16777619u;
        // Suppose "a" and "b" both hash to slot 42: "a" sorts first and gets page 1242, and "b"
        // probes on to 1243.
        int slot = static_cast<int>(hash % kSlots);
        while (taken[slot]) slot = (slot + 1) % kSlots;
        taken[slot] = true;
        if (sorted[i] == system) return kFirstPluginPage + slot;
    }
    // Also reached when `system` is not among `systems`.
    return kLastPluginPage;  // only past a hundred systems
}

// Keeps the registration order and any duplicates; OutputPageNumber sorts a copy for itself.
std::vector<std::string> PreferencesWindow::AudioSystems() const {
    std::vector<std::string> systems;
    for (const std::string& name : env_.registeredNames()) {
        if (StartsWith(name, kDevicePrefix)) systems.push_back(SystemOf(name));
    }
    return systems;
}

// setCurrentItem fires the selection signal, so the page is shown at once; the first matching item
// in tree order is chosen.
bool PreferencesWindow::SelectPage(int page) {
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if ((*it)->data(0, kPageRole).toInt() != page) continue;
        tree()->setCurrentItem(*it);
        return true;
    }
    return false;
}

bool PreferencesWindow::TrackLoaded() const {
    if (!env_.player) return false;
    // isLoaded is read under the player lock; without a Player the answer is always false.
    PlayerLockGuard lock(PlayerLock());
    return env_.player->isLoaded();
}

// ---- pages ---------------------------------------------------------------------------

void PreferencesWindow::ShowPage(QTreeWidgetItem* item) {
    const int page = item->data(0, kPageRole).toInt();
    // Only one page exists at a time, so the old page is torn down before the new one is built.
    DestroyPage();
    PageContext context{*env_.settings, *pending_};
    // While a track is loaded, both the Audio system page and every output page are replaced by
    // PlaybackActivePage.
    const bool loaded = TrackLoaded();
    auto playbackActive = [this] {
        return new PlaybackActivePage([this] { StopPlaybackForPages(); });
    };
    if (page == kGeneralPage) {
        ShowPageDialog(new GeneralPage(context, memory_.customColors), res::kPrefGeneralPage);
    } else if (page == kMediaLibraryPage) {
        ShowPageDialog(new MediaLibraryPage(context), res::kPrefMediaLibraryPage);
    } else if (page == kPlaybackPage) {
        ShowPageDialog(new PlaybackPage(context), res::kPrefPlaybackPage);
    } else if (page == kAudioSystemPage) {
        if (loaded)
            ShowPageDialog(playbackActive(), res::kPrefPlaybackActivePage);
        else
            ShowPageDialog(new AudioSystemPage(context, AudioSystems()), res::kPrefAudioSystemPage);
    } else if (page >= kFirstPluginPage && page <= kLastPluginPage) {
        if (loaded)
            ShowPageDialog(playbackActive(), res::kPrefPlaybackActivePage);
        else
            ShowPluginPage(item->text(0).toStdString());
    } else if (page == kDiskIoPage) {
        ShowPageDialog(new DiskIoPage(context), res::kPrefDiskIoPage);
    } else {
        // An unknown number shows nothing and leaves "last_page" untouched.
        return;
    }
    // Written straight away rather than staged, so Cancel keeps the last page too.
    env_.settings->WriteInt(kPreferencesSection, "last_page", page);
}

void PreferencesWindow::ShowPageDialog(kit::Dialog* page, int templateId) {
    // A page that cannot be built deletes itself; the page area stays empty.
    if (!page->Create(templateId, this)) return;
    // Placed at the page area's top-left corner, in the window's coordinates.
    page->move(Control(kPageArea)->geometry().topLeft());
    page->show();
    // page_ is a QPointer, so it goes null if the page is deleted elsewhere.
    page_ = page;
}

void PreferencesWindow::ShowPluginPage(const std::string& system) {
    // Resetting first deletes any earlier plugin page.
    pluginPage_.reset(env_.createPage(system.c_str()));
    if (!pluginPage_) return;  // the system has no page: the area stays empty
    const QPoint at = Control(kPageArea)->geometry().topLeft();
    pluginPage_->create(this, at.x(), at.y());
}

void PreferencesWindow::DestroyPage() {
    if (page_) page_->Destroy();
    page_ = nullptr;
    pluginPage_.reset();
}

// When the audio system is not running, nothing is captured and stoppedSpot_ keeps its last value.
void PreferencesWindow::StopPlaybackForPages() {
    if (!env_.audio || !env_.audio->IsRunning()) return;
    {
        PlayerLockGuard lock(PlayerLock());
        // The spot is captured under the lock and before Stop, so OnDestroy can resume from this
        // position.
        if (env_.player) stoppedSpot_ = playback::CapturePlaybackSpot(*env_.player);
    }
    env_.audio->Stop();
}

// ---- buttons and closing -------------------------------------------------------------

void PreferencesWindow::OnCommand(int id) {
    switch (id) {
        case kOkButton:
            // The staged values are written before Destroy, whose OnDestroy clears them.
            WriteAndApply();
            Destroy();
            return;
        case kApplyButton:
            WriteAndApply();
            return;
        case kCancelButton:
            Destroy();  // what is staged is dropped with the window
            return;
        default:
            return;
    }
}

void PreferencesWindow::keyPressEvent(QKeyEvent* event) {
    // Enter is OK and Escape is Cancel wherever the focus is in the window.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // SendCommand goes through OnCommand, so the keys behave exactly like the buttons.
            SendCommand(kOkButton);
            return;
        case Qt::Key_Escape:
            SendCommand(kCancelButton);
            return;
        default:
            kit::Dialog::keyPressEvent(event);
    }
}

void PreferencesWindow::WriteAndApply() {
    pending_->Write();
    // Read back, so that the lists show what the settings file holds.
    const uint32_t background = StoredColor(*env_.settings, "pl_bg_color", kDefaultBackgroundColor);
    const uint32_t text = StoredColor(*env_.settings, "pl_txt_color", kDefaultTextColor);
    // Only 24 bits are kept, so the casts to int cannot go negative.
    if (env_.applyColors) env_.applyColors(static_cast<int>(background), static_cast<int>(text));
    if (env_.player) {
        // The settings are read before the lock is taken, so the lock is held only for the
        // handoff.
        const playback::PlaybackSettings chosen = playback::ReadPlaybackSettings(*env_.settings);
        PlayerLockGuard lock(PlayerLock());
        env_.player->SetPlaybackSettings(chosen);
    }
}

void PreferencesWindow::OnTimer(int id) {
    if (id == kApplyTimer) Control(kApplyButton)->setEnabled(!pending_->Empty());
}

void PreferencesWindow::OnDestroy() {
    // The program no longer counts this window as open, so a start that finds no audio
    // system may open a new one.
    if (closed_) closed_();
    // Skipped when DetachProgram has cleared the audio system; a track is resumed only if the
    // start worked and a spot was captured.
    if (env_.audio && !env_.audio->IsRunning()) {
        env_.audio->Start(env_.mainWindow);
        if (env_.audio->IsRunning() && env_.player && stoppedSpot_.loaded) {
            PlayerLockGuard lock(PlayerLock());
            playback::ResumePlaybackSpot(*env_.player, stoppedSpot_);
        }
    }
    KillTimer(kApplyTimer);
    const QPoint at = frameGeometry().topLeft();
    // Written at once, outside the pending set that is cleared next.
    env_.settings->WriteEntries(
        {{kPreferencesSection, "preferences_wnd_x", std::to_string(at.x())},
         {kPreferencesSection, "preferences_wnd_y", std::to_string(at.y())}});
    // Anything still staged is dropped here, which is how Cancel discards changes.
    pending_->Clear();
    // Done last, so a plugin page is deleted while its plugin is still loaded.
    DestroyPage();
}

void PreferencesWindow::DetachProgram() {
    // With these cleared, OnDestroy neither restarts audio nor resumes a track, and WriteAndApply
    // passes nothing on.
    env_.player = nullptr;
    env_.audio = nullptr;
    env_.applyColors = nullptr;
}

void ClosePreferences(QPointer<QWidget>& slot) {
    auto* open = qobject_cast<PreferencesWindow*>(slot.data());
    // The slot is emptied first; the cast gives null if the slot held some other widget.
    slot = nullptr;
    if (!open || open->IsDestroyed()) return;
    open->DetachProgram();
    open->Destroy();
}

void ShowPreferences(QPointer<QWidget>& slot, PreferencesMemory& memory, PreferencesEnv env) {
    auto* open = qobject_cast<PreferencesWindow*>(slot.data());
    if (open && !open->IsDestroyed()) {
        open->raise();
        open->activateWindow();
        open->tree()->setFocus();
        return;
    }
    auto* window = new PreferencesWindow(std::move(env), memory);
    slot = window;
    // The slot is cleared only if it still holds this window, so a newer window placed there is
    // kept.
    window->SetClosedHandler([&slot, window] {
        if (slot == window) slot = nullptr;
    });
    if (!window->Create() && slot == window) slot = nullptr;
}

}  // namespace windows
