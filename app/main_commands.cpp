// The main window's commands: what each id of the menu bar, the key actions and the
// forwarded commands does. Ids whose operation the program does not have yet are left out;
// their menu items are greyed.
#include "app/main_window.h"
#include "app/version_text.h"
#include "kit/modal.h"
#include "kit/ui_services.h"
#include "playback/player_lock.h"
#include "playlist/clipboard.h"
#include "playlist/editing.h"
#include "playlist/find_window.h"
#include "playlist/sorting.h"
#include "resources/resource_ids.h"
#include "windows/about_window.h"
#include "windows/changelog_window.h"
#include "windows/exact_volume.h"
#include "windows/license_window.h"
#include "windows/selected_tracks.h"

#ifndef QUORVEL_WEBSITE
#define QUORVEL_WEBSITE "https://quorvel.example.org/"
#endif

namespace {

using playback::Player;
using playback::PlayerLock;
using playback::PlayerLockGuard;
using playlist::Playlist;

constexpr double kSeekStepSeconds = 5.0;
constexpr double kVolumeStepDecibels = 2.0;

}  // namespace

void MainDialog::SavePlaylist() {
    if (!state_.playlistView) return;
    // The chosen filter, or the extension typed, decides the format (Playlist::WriteFile).
    const std::string path = kit::Ui().SaveFileDialog(this, "Save playlist",
                                                      {{"Quorvel playlists (*.QPL)", "*.qpl"},
                                                       {"M3U8 playlists (*.M3U8)", "*.m3u8"},
                                                       {"PLS playlists (*.PLS)", "*.pls"},
                                                       {"XSPF playlists (*.XSPF)", "*.xspf"},
                                                       {"All files (*.*)", "*.*"}},
                                                      "qpl");
    if (path.empty()) return;
    // A save that did not happen is said, so that nobody relies on a file that is not there.
    if (!state_.playlistView->playlist().WriteFile(path))
        kit::Ui().MessageBox(this, "Quorvel error",
                             "Quorvel could not save the playlist to " + path + ".");
}

void MainDialog::OpenProperties() {
    if (!state_.playlistView) return;
    windows::SelectedTracks tracks =
        windows::CollectSelectedTracks(state_.playlistView->playlist());
    windows::PropertiesOptions options;
    options.createTagger = env_.playlistOptions.createTagger;
    windows::PropertiesWindow::Open(state_.properties, this, *env_.settings,
                                    std::move(tracks.paths), options);
}

void MainDialog::OpenPreviewArtwork() {
    if (!state_.playlistView) return;
    windows::SelectedTracks tracks =
        windows::CollectSelectedTracks(state_.playlistView->playlist());
    windows::PreviewArtworkOptions options;
    options.playRow = [this](int row) {
        if (!player_) return;
        PlayerLockGuard lock(PlayerLock());
        player_->PlayTrack(row, true);
    };
    windows::PreviewArtworkWindow::Open(state_.previewArtwork, this, *env_.settings,
                                        std::move(tracks.paths), std::move(tracks.rows), options);
}

void MainDialog::ToggleArtwork() {
    windows::ArtworkWindowOptions options;
    options.currentPath = [this] {
        if (!player_) return std::string();
        PlayerLockGuard lock(PlayerLock());
        return player_->currentPath();
    };
    options.onClosed = [this] {
        if (state_.menu) state_.menu->CheckItem(res::kCmdViewArtwork, false);
    };
    // The largest size the window offers; bigger covers are decoded reduced.
    options.lookup.minSide = windows::ArtworkSizes().back().side;
    bool open = windows::ArtworkWindow::Toggle(state_.artwork, this, *env_.settings, options);
    if (state_.menu) state_.menu->CheckItem(res::kCmdViewArtwork, open);
}

void MainDialog::CloseTrackWindows() {
    // Their loader threads use the plugins, and the artwork window the Player: all end
    // before either goes.
    if (state_.properties) state_.properties->Destroy();
    if (state_.previewArtwork) state_.previewArtwork->Destroy();
    if (state_.artwork) state_.artwork->Destroy();
}

void MainDialog::TellUnplayableOutput() {
    const std::string reason = audio_ ? audio_->TakeUntoldFailure() : std::string();
    if (!reason.empty()) kit::Ui().MessageBox(this, "Quorvel error", reason);
}

void MainDialog::RegisterCommands() {
    // One Player operation under the PlayerLock, held for that operation only.
    auto onPlayer = [this](void (*operation)(Player&)) -> std::function<void()> {
        return [this, operation] {
            PlayerLockGuard lock(PlayerLock());
            operation(*player_);
        };
    };
    // A playlist operation, once the playlist panel exists. The operations take the
    // PlayerLock themselves where they need it.
    auto onPlaylist = [this](void (*operation)(Playlist&)) -> std::function<void()> {
        return [this, operation] {
            if (state_.playlistView) operation(state_.playlistView->playlist());
        };
    };

    // A clipboard operation; what it reports shows briefly in the title.
    auto onClipboard = [this](std::string (*operation)(Playlist&)) -> std::function<void()> {
        return [this, operation] {
            if (!state_.playlistView) return;
            const std::string status = operation(state_.playlistView->playlist());
            if (!status.empty()) ShowTransientStatus(status);
        };
    };

    commands_ = {
        // FILE
        {res::kCmdPlayFolder, [this] { FileCommand(filetasks::Task::PlayFolder); }},
        {res::kCmdPlayFiles, [this] { FileCommand(filetasks::Task::PlayFiles); }},
        {res::kCmdAddFolder, [this] { FileCommand(filetasks::Task::AddFolder); }},
        {res::kCmdAddFiles, [this] { FileCommand(filetasks::Task::AddFiles); }},
        {res::kCmdLoadPlaylist, [this] { FileCommand(filetasks::Task::LoadPlaylist); }},
        {res::kCmdSavePlaylist, [this] { SavePlaylist(); }},
        // An exit that comes while a dialog runs (forwarded, a signal, the desktop's Quit)
        // closes the dialog and ends the program once its loop has returned.
        {res::kCmdExit, [this] { kit::CloseModalsThen(this, [this] { Destroy(); }); }},

        // EDIT
        {res::kCmdUndo, onPlaylist([](Playlist& list) { list.Undo(); })},
        {res::kCmdRedo, onPlaylist([](Playlist& list) { list.Redo(); })},
        {res::kCmdFind,
         [this] {
             if (state_.playlistView)
                 playlist::OpenFindWindow(state_.find, this, state_.playlistView->playlist(),
                                          *env_.settings);
         }},
        {res::kCmdCut, onClipboard(playlist::CutTracks)},
        {res::kCmdCopy, onClipboard(playlist::CopyTracks)},
        {res::kCmdPaste, onClipboard(playlist::PasteTracks)},
        {res::kCmdSortMenu,
         [this] {
             if (state_.playlistView) state_.playlistView->SortMenu();
         }},
        {res::kCmdReversePlaylist, onPlaylist(playlist::Reverse)},
        {res::kCmdRandomizePlaylist, onPlaylist(playlist::Randomize)},
        {res::kCmdSelectCurrent, onPlaylist(playlist::SelectCurrent)},
        {res::kCmdSelectAll, onPlaylist(playlist::SelectAll)},
        {res::kCmdSelectNone, onPlaylist(playlist::SelectNone)},
        {res::kCmdInvertSelection, onPlaylist(playlist::InvertSelection)},
        {res::kCmdRemoveSelected, onPlaylist(playlist::DeleteSelected)},
        {res::kCmdCropSelected, onPlaylist(playlist::Crop)},
        {res::kCmdClearPlaylist, onPlaylist(playlist::ClearPlaylist)},
        {res::kCmdRemoveMissingFiles, onPlaylist(playlist::RemoveMissingFiles)},
        {res::kCmdRemoveDuplicateEntries, onPlaylist(playlist::RemoveDuplicateEntries)},
        {res::kCmdQueueSelected, onPlaylist(playlist::AddToQueue)},
        {res::kCmdRemoveFromQueue, onPlaylist(playlist::RemoveFromQueue)},
        {res::kCmdClearQueue, onPlaylist(playlist::ClearQueue)},
        {res::kCmdMoveSelectedUp, onPlaylist(playlist::MoveUp)},
        {res::kCmdMoveSelectedDown, onPlaylist(playlist::MoveDown)},
        {res::kCmdMoveAfterCurrent, onPlaylist(playlist::MoveAfterCurrent)},

        // PLAY
        // The Player pauses only while the audio system runs and a track is loaded.
        {res::kCmdPause, onPlayer([](Player& p) { p.TogglePause(); })},
        {res::kCmdPrevious, onPlayer([](Player& p) { p.PreviousTrack(); })},
        {res::kCmdNext, onPlayer([](Player& p) { p.NextTrack(); })},
        {res::kCmdPlay,
         [this] {
             // After a lost device, Play opens the output anew.
             if (audio_) audio_->RestartAfterLoss(this);
             {
                 PlayerLockGuard lock(PlayerLock());
                 player_->PlayTrack(-1, true);
             }
             TellUnplayableOutput();
         }},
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
        {res::kCmdExactVolume,
         [this] { windows::ExactVolumeDialog::Open(state_.exactVolume, this, *player_); }},
        {res::kCmdMute, onPlayer([](Player& p) { p.ToggleMuted(); })},

        // OPTIONS
        {res::kCmdTimeElapsed, onPlayer([](Player& p) { p.setShowElapsed(true); })},
        {res::kCmdTimeRemaining, onPlayer([](Player& p) { p.setShowElapsed(false); })},
        {res::kCmdViewArtwork, [this] { ToggleArtwork(); }},

        // Playlist context menu and key actions
        {res::kCmdProperties, [this] { OpenProperties(); }},
        {res::kCmdPreviewArtwork, [this] { OpenPreviewArtwork(); }},
        {res::kCmdPreferences,
         [this] {
             windows::PreferencesEnv prefs;
             prefs.settings = env_.settings;
             prefs.player = player_.get();
             prefs.audio = audio_.get();
             prefs.mainWindow = this;
             // The window may open before the playlist exists (a missing audio system at
             // start-up), so the playlist is looked up when the colours come.
             prefs.applyColors = [this](int background, int text) {
                 if (state_.playlistView) state_.playlistView->SetColors(background, text);
                 if (state_.properties) state_.properties->SetColors(background, text);
                 if (state_.preferencesApplied) state_.preferencesApplied();
             };
             windows::ShowPreferences(state_.preferences, state_.preferencesMemory, prefs);
             // The media library page writes the music folders at once; the library hears
             // of them (and opens for the first folders) when the window closes.
             if (state_.preferences && HandlesCommand(res::kCmdMediaLibrary))
                 connect(state_.preferences, &QObject::destroyed, this,
                         [this] { SendMusicFolders(); });
         }},

        // HELP
        // Opened with the desktop's editor for text files, the path as one argument;
        // failures are not reported.
        {res::kCmdDocumentation,
         [this] { kit::Ui().OpenWithDesktop(env_.programFolder + "documentation.txt"); }},
        {res::kCmdVersion,
         [this] { kit::Ui().InformationBox(this, "Version details", VersionText()); }},
        {res::kCmdWebsite, [] { kit::Ui().OpenUrl(QUORVEL_WEBSITE); }},
        {res::kCmdAbout,
         [this] {
             windows::AboutWindow::Open(state_.about, this, env_.settings,
                                        {VersionNumber(), BuildTimestamp(), BuildCommit()});
         }},
        {res::kCmdChangelog,
         [this] {
             windows::ChangelogWindow::Open(state_.changelog, this, env_.settings,
                                            env_.programFolder);
         }},
        {res::kCmdLicense,
         [this] {
             windows::LicenseWindow::Open(state_.license, this, env_.settings, env_.programFolder);
         }},
    };
}
