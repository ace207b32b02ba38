// The main window's commands: what each id of the menu bar, the key actions and the
// forwarded commands does. Ids whose operation the program does not have yet are left out;
// their menu items are greyed.
#include "app/main_window.h"
#include "app/version_text.h"
#include "kit/ui_services.h"
#include "playback/player_lock.h"
#include "playlist/playlist_table.h"
#include "resources/resource_ids.h"

namespace {

using playback::Player;
using playback::PlayerLock;
using playback::PlayerLockGuard;

constexpr double kSeekStepSeconds = 5.0;
constexpr double kVolumeStepDecibels = 2.0;

}  // namespace

void MainDialog::RegisterCommands() {
    // One Player operation under the PlayerLock, held for that operation only.
    auto onPlayer = [this](void (*operation)(Player&)) -> std::function<void()> {
        return [this, operation] {
            PlayerLockGuard lock(PlayerLock());
            operation(*player_);
        };
    };
    // The playlist operations run on the view once it exists.
    auto onPlaylist = [this](void (*operation)(playlist::PlaylistView&)) {
        return [this, operation] {
            if (state_.playlistView) operation(*state_.playlistView);
        };
    };

    commands_ = {
        // FILE
        {res::kCmdExit, [this] { Destroy(); }},

        // EDIT
        {res::kCmdSelectAll, onPlaylist([](playlist::PlaylistView& view) {
             view.playlist().SelectAll();
             view.table().setFocus();
         })},
        {res::kCmdSelectNone,
         onPlaylist([](playlist::PlaylistView& view) { view.playlist().SelectNone(); })},
        {res::kCmdClearPlaylist, onPlaylist([](playlist::PlaylistView& view) { view.Clear(); })},
        // These two take the PlayerLock themselves.
        {res::kCmdRemoveFromQueue, [this] { player_->RemoveLastQueued(); }},
        {res::kCmdClearQueue, [this] { player_->ClearPlayQueue(); }},

        // PLAY
        // The Player pauses only while the audio system runs and a track is loaded.
        {res::kCmdPause, onPlayer([](Player& p) { p.TogglePause(); })},
        {res::kCmdPrevious, onPlayer([](Player& p) { p.PreviousTrack(); })},
        {res::kCmdNext, onPlayer([](Player& p) { p.NextTrack(); })},
        {res::kCmdPlay, onPlayer([](Player& p) { p.PlayTrack(-1, true); })},
        {res::kCmdStop, onPlayer([](Player& p) { p.StopPlayback(); })},
        {res::kCmdStopAfterCurrent, onPlayer([](Player& p) { p.ToggleStopAfterCurrent(); })},
        // The target is passed on unchanged, also below 0 or past the end.
        {res::kCmdBack5Seconds, onPlayer([](Player& p) {
             if (p.isLoaded()) p.SeekTo(p.GetPlayPosition() - kSeekStepSeconds);
         })},
        {res::kCmdForward5Seconds, onPlayer([](Player& p) {
             if (p.isLoaded()) p.SeekTo(p.GetPlayPosition() + kSeekStepSeconds);
         })},
        {res::kCmdRepeat, onPlayer([](Player& p) { p.ToggleRepeat(); })},
        {res::kCmdShuffle, onPlayer([](Player& p) { p.ToggleShuffle(); })},
        // The Player clamps to -150..0 dB and ignores volume changes while muted.
        {res::kCmdVolumeUp, onPlayer([](Player& p) {
             p.SetVolumeDecibels(p.volumeDecibels() + kVolumeStepDecibels);
         })},
        {res::kCmdVolumeDown, onPlayer([](Player& p) {
             p.SetVolumeDecibels(p.volumeDecibels() - kVolumeStepDecibels);
         })},
        {res::kCmdVolumeZero, onPlayer([](Player& p) { p.SetVolumeDecibels(0.0); })},
        {res::kCmdMute, onPlayer([](Player& p) { p.ToggleMuted(); })},

        // OPTIONS
        {res::kCmdTimeElapsed, onPlayer([](Player& p) { p.setShowElapsed(true); })},
        {res::kCmdTimeRemaining, onPlayer([](Player& p) { p.setShowElapsed(false); })},

        // HELP
        // Opened with the desktop's editor for text files; failures are not reported.
        {res::kCmdDocumentation,
         [this] { kit::Ui().OpenWithDesktop(env_.programFolder + "documentation.txt"); }},
        {res::kCmdVersion,
         [this] { kit::Ui().MessageBox(this, "Version details", VersionText()); }},
    };
}
