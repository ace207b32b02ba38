#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/command_list.h"
#include "app/file_commands.h"
#include "kit/modal.h"
#include "kit/number_text.h"
#include "playback/player_lock.h"
#include "playlist/playing_row.h"
#include "playlist/playlist_table.h"
#include "playlist/refused_files.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "skin/skin_images.h"
#include "skin/transport_panel.h"

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

constexpr char kProductName[] = "Quorvel";
constexpr char kSection[] = "quorvel";
constexpr int kTitlePeriodMs = 90;
constexpr int kMenuRefreshPeriodMs = 500;
// About two seconds of title ticks with nothing playing and nothing happening put the
// refresh to sleep: long enough for whatever a command started to show.
constexpr int kQuietTicksBeforeSleep = 22;
constexpr int kStatusPeriodMs = 90;
// Long enough to read a sentence in the title.
constexpr int kRefusedShownMs = 3000;
constexpr int kFramePressPeriodMs = 50;
constexpr int kFileProgressPeriodMs = 50;
constexpr int32_t kMinFrameWidth = 200;
constexpr int32_t kMinFrameHeight = 150;

// What the menu check marks and the idle check need, copied under the PlayerLock.
struct PlayerFlags {
    bool loaded = false;
    bool paused = false;
    bool muted = false;
    bool repeat = false;
    bool shuffle = false;
    bool showElapsed = true;
    bool stopAfterCurrent = false;
    bool hasClipboard = false;
};

PlayerFlags CopyPlayerFlags(const playback::Player& player) {
    PlayerLockGuard lock(PlayerLock());
    return {player.isLoaded(),
            player.paused(),
            player.muted(),
            player.repeatOn(),
            player.shuffleOn(),
            player.showElapsed(),
            player.stopAfterCurrent(),
            player.trackClipboard() != nullptr};
}

}  // namespace

MainDialog::MainDialog(MainWindow& state, MainWindowEnv env) : state_(state), env_(std::move(env)) {
    if (!env_.postQuit) env_.postQuit = kit::PostQuitMessage;
    RegisterCommands();
}

MainDialog::~MainDialog() {
    if (state_.handle == this) state_.handle = nullptr;
}

bool MainDialog::Create() {
    return kit::Dialog::Create(res::kMainDialog, nullptr);
}

bool MainDialog::OnInit() {
    state_.handle = this;
    SetTitle(kProductName);
    setWindowIcon(res::ProgramIcon());
    // Without a readable theme the strip still works, with plain controls.
    themePack_ = skin::LoadProgramTheme(env_.programFolder);

    gainScan_ = std::make_unique<replaygain::ScanCommand>(env_.settingsFolder);
    if (!env_.playerOptions.lookupGain) env_.playerOptions.lookupGain = gainScan_->Lookup();
    player_ = std::make_unique<playback::Player>(env_.playerOptions);
    {
        // Before the audio system starts, so that the first track plays with them; the
        // preferences window hands over later changes.
        const playback::PlaybackSettings chosen = playback::ReadPlaybackSettings(*env_.settings);
        PlayerLockGuard lock(PlayerLock());
        player_->SetPlaybackSettings(chosen);
        // The decoding thread moves on at a track's end: the list's mark and the desktop
        // interface hear of it through the event loop at once, without asking the Player.
        player_->SetTrackChangeHook([this] {
            QMetaObject::invokeMethod(this, [this] { OnTrackChange(); }, Qt::QueuedConnection);
        });
    }
    audio_ = std::make_unique<playback::AudioSystem>(*player_, *env_.settings, env_.audioOptions);
    audio_->SetCommandSender([this](int id) { SendCommand(id); });
    // An output whose device went away reports it on its own thread; playback stops and
    // the user hears why on the UI thread.
    audio_->SetLostNotifier([this] {
        QMetaObject::invokeMethod(
            this, [this] { if (audio_) audio_->HandleLostOutput(this); }, Qt::QueuedConnection);
    });
    audio_->Start(this);

    // The menu bar is drawn inside the window, so it takes its place at the top before the
    // panels are laid out below it.
    AttachMenu();
    CreatePanels();
    RestoreGeometry();
    {
        std::string text = env_.settings->ReadString(kSection, "volume_db", "0.0");
        double decibels = kit::ParseDouble(text);
        PlayerLockGuard lock(PlayerLock());
        player_->SetVolumeDecibels(decibels);
    }
    if (state_.transportPanel) state_.transportPanel->show();
    if (state_.playlistView) state_.playlistView->show();
    if (env_.settings->ReadInt(kSection, "main_wnd_maximized", 0) != 0)
        showMaximized();
    else
        showNormal();
    RestorePlaybackState();
    // The worker needs the playlist and the Player, so it starts once they exist.
    if (state_.playlistView)
        state_.fileTask.Start({this, &state_.playlistView->playlist(), player_.get()});
    CreateKeyActions();
    activity_ = std::make_unique<app::ActivityWatch>([this] { WakeRefresh(); });
    WakeRefresh();
    // Once the window has shown: opening the database must not delay the start.
    QTimer::singleShot(0, this, [this] { StartLibrary(); });
    if (state_.playlistView) {
        autosave_ = std::make_unique<SessionAutosave>(
            *env_.settings, [this] { return SessionEntries(); },
            state_.playlistView->playlist().model(),
            [view = state_.playlistView] { return view ? view->AutosaveTarget() : std::string(); },
            env_.autosave);
    }
    return true;
}

void MainDialog::AttachMenu() {
    kit::MenuBar* menu = kit::LoadMenuBar(res::kMainMenu, this);
    if (!menu) return;
    for (int id : menu->CommandIds()) menu->EnableItem(id, HandlesCommand(id));
    // Nothing has been copied yet; the menu refresh enables Paste once something is.
    menu->EnableItem(res::kCmdPaste, false);
    // Nothing to undo or redo yet either.
    menu->EnableItem(res::kCmdUndo, false);
    menu->EnableItem(res::kCmdRedo, false);
    menu->setGeometry(0, 0, width(), menu->sizeHint().height());
    state_.menu = menu;
}

void MainDialog::CreatePanels() {
    QRect client = rect();
    int top = state_.menu ? state_.menu->height() : 0;
    auto* transport = new skin::TransportPanel(*player_, skin::ProgramSkins(),
                                               [this](int id) { SendCommand(id); });
    if (transport->Create(res::kTransportDialog, this)) {
        transport->setGeometry(0, top, client.width(), transport->height());
        state_.transportPanel = transport;
    }
    if (state_.transportPanel) top += state_.transportPanel->height();

    // The playlist panel reads the autosaved playlist as it is created.
    auto* view = new playlist::PlaylistView(this, *env_.settings, env_.settingsFolder, *player_,
                                            env_.playlistOptions);
    view->setGeometry(0, top, client.width(), client.height() > top ? client.height() - top : 0);
    view->SetMainWindowCommandSink([this](int id) { SendCommand(id); });
    view->SetDragTitleSink([this](const std::string& title) { SetTitle(title); });
    for (int id : {res::kCmdProperties, res::kCmdPreviewArtwork})
        view->SetCommandHandler(id, [this, id] { SendCommand(id); });
    gainScan_->Attach(*view, this);
    connect(&view->playlist(), &playlist::Playlist::filesRefused, this,
            &MainDialog::OnFilesRefused);
    state_.playlistView = view;

    state_.sizer.Attach(this);
    state_.sizer.Add(state_.menu, 0, 0, 1, 0);
    state_.sizer.Add(state_.transportPanel, 0, 0, 1, 0);
    state_.sizer.Add(state_.playlistView, 0, 0, 1, 1);
}

void MainDialog::RestoreGeometry() {
    SavedGeometry& g = state_.savedGeometry;
    g.x = env_.settings->ReadInt(kSection, "main_wnd_x", 50);
    g.y = env_.settings->ReadInt(kSection, "main_wnd_y", 50);
    g.width = env_.settings->ReadInt(kSection, "main_wnd_w", 1024);
    g.height = env_.settings->ReadInt(kSection, "main_wnd_h", 768);
    // Qt positions a window by its frame and sizes it by its client area; the saved values
    // are the same pair, so they come back as they were stored.
    // A size that is no number reads as 0: such a window could not be seen or grabbed.
    g.width = std::max(g.width, kMinFrameWidth);
    g.height = std::max(g.height, kMinFrameHeight);
    SavedGeometry keep = g;
    move(keep.x, keep.y);
    resize(keep.width, keep.height);
    g = keep;
}

void MainDialog::RestorePlaybackState() {
    bool elapsed = env_.settings->ReadInt(kSection, "time_elapsed", 1) != 0;
    SetTimeDisplayChecks(elapsed);
    bool repeat = env_.settings->ReadInt(kSection, "repeat", 0) != 0;
    bool shuffle = env_.settings->ReadInt(kSection, "shuffle", 0) != 0;
    int current = env_.settings->ReadInt(kSection, "current_track", 0);
    PlayerLockGuard lock(PlayerLock());
    if (repeat) player_->setRepeatOn(true);
    if (shuffle) player_->setShuffleOn(true);
    player_->SetCurrentTrack(current);
    player_->setShowElapsed(elapsed);
}

void MainDialog::OnDestroy() {
    CloseTrackWindows();
    EndLibrary();
    activity_.reset();
    SleepRefresh();
    // This may run inside a key action: the dispatcher stops listening now and goes once
    // control is back in the event loop.
    if (keyActions_) {
        qApp->removeEventFilter(keyActions_.get());
        keyActions_.release()->deleteLater();
    }
    StopFileTasks();
    if (gainScan_) gainScan_->Stop();
    // An autosave still being written lands before the final one.
    autosave_.reset();
    // One replacement of the settings file: after a crash it holds all of these or none.
    env_.settings->WriteEntries(SessionEntries());

    // The preferences window holds on to the Player and the audio system.
    windows::ClosePreferences(state_.preferences);
    {
        PlayerLockGuard lock(PlayerLock());
        if (player_->isLoaded()) player_->StopPlayback();
    }

    if (audio_->IsRunning()) audio_->Stop();
    {
        PlayerLockGuard lock(PlayerLock());
        player_->SetTrackChangeHook(nullptr);
    }
    // The audio system holds on to the Player, so it goes first.
    audio_.reset();
    player_.reset();
    themePack_.reset();

    // The playlist panel stores its column layout and the autosaved playlist now; the
    // widget itself goes once control is back in the event loop, since this may run from
    // one of its own handlers.
    if (state_.playlistView) {
        state_.playlistView->SaveState();
        state_.playlistView->hide();
        state_.playlistView->deleteLater();
    }
    if (state_.transportPanel) state_.transportPanel->Destroy();

    env_.postQuit(0);
    state_.handle = nullptr;
}

std::vector<kit::IniEntry> MainDialog::SessionEntries() const {
    int current;
    bool repeat, shuffle, elapsed;
    double volume;
    {
        PlayerLockGuard lock(PlayerLock());
        current = player_->currentIndex();
        repeat = player_->repeatOn();
        shuffle = player_->shuffleOn();
        elapsed = player_->showElapsed();
        volume = player_->volumeDecibels();
    }
    const SavedGeometry& g = state_.savedGeometry;
    auto entry = [](const char* key, std::string value) {
        return kit::IniEntry{kSection, key, std::move(value)};
    };
    std::vector<kit::IniEntry> entries = {
        entry("current_track", std::to_string(current)),
        entry("repeat", repeat ? "1" : "0"),
        entry("shuffle", shuffle ? "1" : "0"),
        entry("time_elapsed", elapsed ? "1" : "0"),
        entry("main_wnd_x", std::to_string(g.x)),
        entry("main_wnd_y", std::to_string(g.y)),
        entry("main_wnd_w", std::to_string(g.width)),
        entry("main_wnd_h", std::to_string(g.height)),
        entry("main_wnd_maximized", isMaximized() ? "1" : "0"),
        entry("volume_db", kit::FormatFixed(volume, 2)),
    };
    if (state_.playlistView) {
        std::vector<kit::IniEntry> layout = state_.playlistView->LayoutEntries();
        entries.insert(entries.end(), layout.begin(), layout.end());
    }
    return entries;
}

// ---- commands ------------------------------------------------------------------------

void MainDialog::OnCommand(int id) {
    // Menu items, key actions and forwarded commands all arrive here.
    auto command = commands_.find(id);
    if (command != commands_.end()) command->second();
}

void MainDialog::OnClose() {
    if (state_.hideOnClose && state_.hideOnClose()) {
        hide();
        return;
    }
    SendCommand(res::kCmdExit);
}

bool MainDialog::OnCopyData(uint32_t code, const std::string& payload) {
    return HandleRemoteCommand(code, payload);
}

bool MainDialog::HandleRemoteCommand(uint32_t code, const std::string& payload) {
    switch (code) {
        case CmdAddFile: {
            // The path is the text up to its terminating NUL; without one the message is
            // damaged and not used at all.
            size_t end = payload.find('\0');
            if (end == std::string::npos) return false;
            // Read ahead with the files forwarded after it, appended in their order.
            if (state_.playlistView) state_.playlistView->QueueFile(payload.substr(0, end));
            return true;
        }
        default:
            break;
    }
    // Every other command acts on the list with the files forwarded before it.
    if (state_.playlistView) state_.playlistView->FinishQueuedFiles();
    switch (code) {
        case CmdNewPlaylist:
            if (state_.playlistView) {
                state_.playlistView->StartForwardedChange("New playlist");
                state_.playlistView->Clear();
            }
            return true;
        case CmdPause:
            SendCommand(res::kCmdPause);
            return true;
        case CmdPrevious:
            SendCommand(res::kCmdPrevious);
            return true;
        case CmdNext:
            SendCommand(res::kCmdNext);
            return true;
        case CmdPlay:
            SendCommand(res::kCmdPlay);
            return true;
        case CmdStop:
            SendCommand(res::kCmdStop);
            return true;
        case CmdExit:
            SendCommand(res::kCmdExit);
            return true;
        case CmdShow:
            // A start asking for the window brings it to the user, not just onto the screen.
            if (isMinimized())
                showNormal();
            else
                show();
            raise();
            activateWindow();
            return true;
        case CmdHide:
            hide();
            return true;
        case CmdOpenBegin:
            if (state_.playlistView) state_.playlistView->StartForwardedChange("Open");
            openFromRow_ =
                state_.playlistView ? state_.playlistView->playlist().model().count() : -1;
            return true;
        case CmdOpenPlay:
            PlayOpenedFiles();
            return true;
        default:
            return true;  // codes of other versions are ignored
    }
}

void MainDialog::PlayOpenedFiles() {
    // The first opened file that made it into the playlist plays, as a double-click on its
    // row would play it; when none did, nothing changes.
    const int row = openFromRow_;
    openFromRow_ = -1;
    if (row < 0 || !state_.playlistView || state_.playlistView->playlist().model().count() <= row)
        return;
    PlayerLockGuard lock(PlayerLock());
    player_->StopPlayback();
    player_->PlayTrack(row, true);
}

// ---- title ---------------------------------------------------------------------------

std::string MainDialog::ComposeTitle() const {
    size_t queued;
    int head;
    {
        PlayerLockGuard lock(PlayerLock());
        queued = player_->playQueue().size();
        head = queued ? player_->QueueHeadIndex() : 0;
    }
    if (queued == 0) return kProductName;
    char text[96];
    std::snprintf(text, sizeof(text), "%s | Next: %d [%d]", kProductName, head + 1,
                  static_cast<int>(queued));
    return text;
}

void MainDialog::SetTitle(const std::string& title) {
    if (state_.title == title) return;
    state_.title = title;
    setWindowTitle(QString::fromStdString(title));
}

void MainDialog::ShowTransientStatus(const std::string& message, int shownMs) {
    state_.transientStatus.message = message;
    state_.transientStatus.ticks = 0;
    state_.transientStatus.shownMs = shownMs;
    KillTimer(kTitleTimer);
    SetTimer(kStatusTimer, kStatusPeriodMs);
}

void MainDialog::OnTransientStatusTick() {
    TransientStatus& status = state_.transientStatus;
    status.ticks += kStatusPeriodMs;
    if (status.ticks < status.shownMs) {
        SetTitle(std::string(kProductName) + " " + status.message);
        return;
    }
    KillTimer(kStatusTimer);
    if (refreshAwake_)
        SetTimer(kTitleTimer, kTitlePeriodMs);
    else
        WakeRefresh();
}

void MainDialog::OnFilesRefused(int count) {
    const TransientStatus& status = state_.transientStatus;
    const bool showing = status.ticks < status.shownMs &&
                         status.message == playlist::RefusedTitleText(static_cast<size_t>(refusedShown_));
    refusedShown_ = (showing ? refusedShown_ : 0) + count;
    ShowTransientStatus(playlist::RefusedTitleText(static_cast<size_t>(refusedShown_)), kRefusedShownMs);
}

bool MainDialog::TellOpenFailure() {
    if (!player_) return false;
    std::string path;
    {
        PlayerLockGuard lock(PlayerLock());
        const uint32_t failures = player_->openFailures();
        if (failures == openFailuresTold_) return false;
        openFailuresTold_ = failures;
        path = player_->lastOpenFailure();
    }
    ShowTransientStatus("| Cannot open " + path.substr(path.find_last_of('/') + 1),
                        kRefusedShownMs);
    return true;
}

// ---- timers and activation ------------------------------------------------------------

void MainDialog::OnTimer(int id) {
    switch (id) {
        case kTitleTimer:
            // The list's playing-row mark sleeps while nothing plays; this tick wakes it.
            if (state_.playlistView) state_.playlistView->playingRowMark().Wake();
            if (TellOpenFailure()) return;
            // No title changes while the mouse is held (a drag is in progress).
            if (!kit::AnyMouseCapture()) SetTitle(ComposeTitle());
            NoticeDesktopChange();
            CountQuietTick();
            return;
        case kStatusTimer:
            OnTransientStatusTick();
            return;
        case kMenuRefreshTimer:
            OnMenuRefreshTick();
            return;
        case kFramePressTimer:
            OnFramePressTick();
            return;
        case kFileProgressTimer:
            OnFileProgressTick();
            return;
        default:
            return;
    }
}

void MainDialog::OnMenuRefreshTick() {
    PlayerFlags flags = CopyPlayerFlags(*player_);
    if (kit::MenuBar* menu = state_.menu) {
        menu->CheckItem(res::kCmdMute, flags.muted);
        menu->CheckItem(res::kCmdPlay, flags.loaded);
        menu->CheckItem(res::kCmdStop, !flags.loaded);
        menu->CheckItem(res::kCmdPause, flags.paused);
        menu->CheckItem(res::kCmdRepeat, flags.repeat);
        menu->CheckItem(res::kCmdShuffle, flags.shuffle);
        SetTimeDisplayChecks(flags.showElapsed);
        menu->CheckItem(res::kCmdStopAfterCurrent, flags.stopAfterCurrent);
        // Paste stays grey while there is no paste operation to reach.
        menu->EnableItem(res::kCmdPaste, flags.hasClipboard && HandlesCommand(res::kCmdPaste));
        RefreshHistoryItems(*menu);
    }
    // Idle in the background with nothing loaded: release the audio device.
    if (!flags.loaded && !kit::AnyActiveWindow() && AudioRunning()) SendActivateApp(false);
}

skin::TransportPanel* MainDialog::Strip() const {
    return qobject_cast<skin::TransportPanel*>(state_.transportPanel.data());
}

bool MainDialog::Playing() const {
    PlayerLockGuard lock(PlayerLock());
    return player_->isLoaded() && !player_->paused();
}

void MainDialog::WakeRefresh() {
    quietTicks_ = 0;
    if (state_.desktopNotice) state_.desktopNotice();
    if (offline_ || !player_) return;
    // Also when awake: a strip waiting for the next second of a playing track shows a
    // command's effect within its plain period.
    if (skin::TransportPanel* strip = Strip(); strip && !isMinimized() && isVisible())
        strip->WakeRefresh();
    if (refreshAwake_) return;
    refreshAwake_ = true;
    if (autosave_) autosave_->SetChecking(true);
    if (!HasTimer(kStatusTimer)) SetTimer(kTitleTimer, kTitlePeriodMs);
    SetTimer(kMenuRefreshTimer, kMenuRefreshPeriodMs);
}

void MainDialog::OnTrackChange() {
    if (!player_) return;
    if (state_.playlistView) state_.playlistView->playingRowMark().Wake();
    if (state_.trackNotice) state_.trackNotice();
    NoticeDesktopChange();
}

void MainDialog::NoticeDesktopChange() {
    if (!state_.desktopNotice) return;
    uint64_t mark;
    {
        PlayerLockGuard lock(PlayerLock());
        const playback::Player& p = *player_;
        // Folded into one number: any change of these is a new mark (almost surely).
        const uint64_t flags = (p.isLoaded() ? 1u : 0u) | (p.paused() ? 2u : 0u) |
                               (p.repeatOn() ? 4u : 0u) | (p.shuffleOn() ? 8u : 0u) |
                               (p.muted() ? 16u : 0u);
        mark = flags ^ (static_cast<uint64_t>(p.currentIndex()) << 5) ^
               (std::hash<std::string>()(p.currentPath()) << 1) ^
               (static_cast<uint64_t>(p.pathList().size()) << 33) ^
               (static_cast<uint64_t>(p.openFailures()) << 45) ^
               std::hash<double>()(p.volumeDecibels());
    }
    if (mark == desktopMark_) return;
    desktopMark_ = mark;
    state_.desktopNotice();
}

void MainDialog::SleepRefresh() {
    refreshAwake_ = false;
    KillTimer(kTitleTimer);
    KillTimer(kMenuRefreshTimer);
    if (autosave_) autosave_->SetChecking(false);
    // A playing track's time moves on by itself: the strip keeps its own schedule then.
    if (skin::TransportPanel* strip = Strip(); strip && !Playing()) strip->SleepRefresh();
}

void MainDialog::CountQuietTick() {
    const bool happened = activity_ && activity_->TakeSeen();
    // Also while a track plays: what the title and the menus show changes then only by a
    // command, an event or the Player's news of a new track, and each of those wakes them.
    if (happened || state_.fileTask.busy() || kit::AnyMouseCapture()) {
        quietTicks_ = 0;
    } else if (++quietTicks_ >= kQuietTicksBeforeSleep) {
        SleepRefresh();
        return;
    }
    // Nobody sees the strip of a hidden or minimised window; showing it wakes it.
    if (skin::TransportPanel* strip = Strip(); strip && (isMinimized() || !isVisible()))
        strip->SleepRefresh();
}

void MainDialog::RefreshHistoryItems(kit::MenuBar& menu) {
    const playlist::UndoHistory* history =
        state_.playlistView ? &state_.playlistView->playlist().history() : nullptr;
    auto show = [&menu](int id, const char* what, const std::string& name, const char* key) {
        QAction* item = menu.Item(id);
        if (!item) return;
        const QString text =
            QString::fromStdString(std::string(what) + (name.empty() ? "" : " " + name) + key);
        if (item->text() != text) item->setText(text);
        menu.EnableItem(id, !name.empty());
    };
    static const std::string kNone;
    show(res::kCmdUndo, "&Undo", history ? history->undoName() : kNone, "\t Ctrl+Z");
    show(res::kCmdRedo, "&Redo", history ? history->redoName() : kNone, "\t Ctrl+Shift+Z");
}

void MainDialog::SetTimeDisplayChecks(bool elapsed) {
    if (!state_.menu) return;
    state_.menu->CheckItem(res::kCmdTimeElapsed, elapsed);
    state_.menu->CheckItem(res::kCmdTimeRemaining, !elapsed);
}

bool MainDialog::AudioRunning() const {
    return audio_ && audio_->IsRunning();
}

bool MainDialog::TrackLoaded() const {
    PlayerLockGuard lock(PlayerLock());
    return player_->isLoaded();
}

void MainDialog::OnActivateApp(bool active) {
    if (TrackLoaded() || state_.preferences) return;
    if (active) {
        if (!AudioRunning()) audio_->Start(this);
        offline_ = false;
        WakeRefresh();
        SetTitle(ComposeTitle());
        return;
    }
    if (AudioRunning()) {
        audio_->Stop();
        SleepRefresh();
        offline_ = true;
    }
    SetTitle(std::string(kProductName) + " | Offline");
}

// ---- geometry ------------------------------------------------------------------------

void MainDialog::OnSize(kit::SizeKind kind) {
    if (kind == kit::SizeKind::Minimized) return;
    // A resize has begun: the list repaints again at the next tick.
    state_.framePress = false;
    state_.sizer.Layout();
    if (kind == kit::SizeKind::Maximized || !isVisible()) return;
    QRect frame = frameGeometry();
    state_.savedGeometry = {frame.x(), frame.y(), width(), height()};
}

void MainDialog::OnMove(QPoint clientTopLeft) {
    // A window partly on a monitor left of or above the primary one keeps its last
    // position on record.
    if (isVisible()) OnFramePress();
    if (clientTopLeft.x() < 0 || clientTopLeft.y() < 0) return;
    if (!isVisible() || isMaximized() || isMinimized()) return;
    QRect frame = frameGeometry();
    state_.savedGeometry.x = frame.x();
    state_.savedGeometry.y = frame.y();
}

// ---- frame press --------------------------------------------------------------------
// The window manager moves and sizes the frame; the program sees no press on it, only the
// moves it causes. The first move of a drag pauses the list's repainting, which comes back
// once the moves stop arriving or a resize begins, so dragging the window never waits for
// a long list to repaint.

void MainDialog::OnFramePress() {
    state_.framePressMoved = true;
    if (state_.framePress) return;
    state_.framePress = true;
    if (state_.playlistView) state_.playlistView->SetListRedraw(false);
    SetTimer(kFramePressTimer, kFramePressPeriodMs);
}

void MainDialog::OnFramePressTick() {
    // Moves since the last tick mean the frame is still held.
    bool held = state_.framePressMoved || kit::AnyMouseCapture();
    state_.framePressMoved = false;
    if (state_.framePress && held) return;
    state_.framePress = false;
    KillTimer(kFramePressTimer);
    if (state_.playlistView) state_.playlistView->SetListRedraw(true);
}

// ---- file tasks and keys ---------------------------------------------------------------

void MainDialog::FileCommand(filetasks::Task task) {
    // Started also when the dialog is cancelled; it then does nothing until a task runs.
    SetTimer(kFileProgressTimer, kFileProgressPeriodMs);
    app::RequestFileTask(task, this, state_.fileTask);
}

void MainDialog::OnFileProgressTick() {
    const bool busy = state_.fileTask.busy();
    // Not while a task waits for the user in a box: the progress window, modal as well,
    // would take the input from the box it came after. It opens once the box is answered.
    if (busy && !state_.fileProgress && !kit::ModalRunning()) {
        auto* window = new filetasks::FileProgressWindow(state_.fileTask, *env_.settings);
        if (window->Open(this)) state_.fileProgress = window;
    } else if (!busy && state_.fileProgress) {
        state_.fileProgress->Destroy();
        state_.fileProgress = nullptr;
        KillTimer(kFileProgressTimer);
    }
}

void MainDialog::StopFileTasks() {
    KillTimer(kFileProgressTimer);
    if (state_.playlistView) {
        // Files forwarded before the end are in the list that is saved.
        state_.playlistView->FinishQueuedFiles();
        // A worker waiting to change the list gives up, so it can be joined.
        state_.playlistView->playlist().Shutdown();
    }
    state_.fileTask.Stop();
    if (state_.fileProgress) state_.fileProgress->Destroy();
    state_.fileProgress = nullptr;
}

void MainDialog::CreateKeyActions() {
    app::KeyActionTargets targets;
    targets.command = [this](int id) { SendCommand(id); };
    targets.panelCommand = [this](int id) {
        if (state_.playlistView) state_.playlistView->SendPanelCommand(id);
    };
    targets.playSelected = [this] {
        if (state_.playlistView) state_.playlistView->PlaySelected();
    };
    targets.toggleTimeDisplay = [this] {
        PlayerLockGuard lock(PlayerLock());
        player_->setShowElapsed(!player_->showElapsed());
    };
    targets.endListDrag = [this] {
        if (state_.playlistView) state_.playlistView->table().CancelRowDrag();
    };
    keyActions_ = std::make_unique<app::KeyActions>(this, std::move(targets));
}
