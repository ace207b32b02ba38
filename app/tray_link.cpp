#include "app/tray_link.h"

#include <filesystem>

#include "app/command_list.h"
#include "app/desktop_link.h"
#include "app/main_window.h"
#include "desktop/desktop_settings.h"
#include "playback/player_lock.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/artwork_lookup.h"

namespace {

constexpr char kSection[] = "preferences";
// Covers are decoded reduced, as far as this still fills a notification's picture.
constexpr int kCoverMinSide = 256;

}  // namespace

TrayLink::TrayLink(MainWindow& state, SettingsFile& settings, QDBusConnection bus)
    : state_(state), settings_(settings) {
    desktop::TrayLinks links;
    links.command = [this](int id) { Command(id); };
    links.trackLoaded = [this] { return TrackLoaded(); };
    links.toggleWindow = [this] { ToggleWindow(); };
    tray_ = std::make_unique<desktop::TrayIcon>(std::move(links), res::ProgramIcon());
    notifier_ = std::make_unique<desktop::TrackNotifier>(std::move(bus));
    state_.trackNotice = [this] { OnTrackChange(); };
    state_.preferencesApplied = [this] { ReadSettings(); };
    state_.hideOnClose = [this] { return HideOnClose(); };
    ReadSettings();
    OnTrackChange();
}

TrayLink::~TrayLink() {
    state_.trackNotice = nullptr;
    state_.preferencesApplied = nullptr;
    state_.hideOnClose = nullptr;
}

void TrayLink::ReadSettings() {
    const auto on = [this](const char* key, int def) {
        return settings_.ReadInt(kSection, key, def) != 0;
    };
    tray_->SetShown(on(desktop::kTrayIconKey, desktop::kTrayIconDefault));
    closeToTray_ = on(desktop::kCloseToTrayKey, desktop::kCloseToTrayDefault);
    notify_ = on(desktop::kNotifyTrackChangeKey, desktop::kNotifyTrackChangeDefault);
}

void TrayLink::Command(int id) {
    if (!state_.handle) return;
    // The audio device let go of while idle in the background opens again, as when the
    // user comes back to the window, so that a click in the tray is heard.
    const bool sounds = id == res::kCmdPlay || id == res::kCmdPause || id == res::kCmdNext ||
                        id == res::kCmdPrevious;
    playback::AudioSystem* audio = state_.handle->audioSystem();
    if (sounds && audio && !audio->IsRunning()) state_.handle->SendActivateApp(true);
    if (state_.handle) state_.handle->SendCommand(id);
}

void TrayLink::ToggleWindow() {
    if (!state_.handle) return;
    // The same messages "--show" and "--hide" send.
    const bool away = !state_.handle->isVisible() || state_.handle->isMinimized();
    state_.handle->SendCopyData(away ? CmdShow : CmdHide, std::string());
}

bool TrayLink::TrackLoaded() {
    playback::Player* player = state_.handle ? state_.handle->player() : nullptr;
    if (!player) return false;
    playback::PlayerLockGuard lock(playback::PlayerLock());
    return player->isLoaded();
}

bool TrayLink::HideOnClose() const {
    return closeToTray_ && tray_->shown();
}

void TrayLink::OnTrackChange() {
    playback::Player* player = state_.handle ? state_.handle->player() : nullptr;
    if (!player) return;
    const desktop::PlayerView view = desktop::ReadPlayerView(*player);
    const desktop::TrackTexts texts = RowTexts(state_, view.trackRow);
    tray_->SetTrack(texts);
    // A track that starts: another file, or the same one played again after a stop.
    const bool starts = view.loaded && (!lastLoaded_ || view.path != lastPath_);
    lastLoaded_ = view.loaded;
    lastPath_ = view.path;
    // Whoever looks at the window sees the track there already.
    if (starts && notify_ && !state_.handle->isActiveWindow()) ShowNote(view.path, texts);
}

void TrayLink::ShowNote(const std::string& path, const desktop::TrackTexts& texts) {
    desktop::TrackNote note;
    note.texts = texts;
    if (note.texts.title.empty()) note.texts.title = std::filesystem::path(path).filename().string();
    windows::ArtworkLookupOptions options;
    options.minSide = kCoverMinSide;
    windows::ArtworkLookupResult artwork = windows::LookupArtwork(path, options);
    if (artwork.picture) note.cover = artwork.picture->image();
    notifier_->Show(note);
    ++notesSent_;
}

std::unique_ptr<TrayLink> StartTrayLink(MainWindow& state, SettingsFile& settings) {
    return std::make_unique<TrayLink>(state, settings, QDBusConnection::sessionBus());
}
