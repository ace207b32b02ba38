// The main window's side of the media library: the plugin's library opened once the window
// shows (start-up does not wait for its database), the music folders handed over, the
// library window opened by its command, and its tracks dropped on the playlist inserted.
#include <QTimer>

#include "app/main_window.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/library_rows.h"
#include "windows/selected_tracks.h"

namespace {

constexpr char kPreferencesSection[] = "preferences";
constexpr char kMusicPathsKey[] = "music_paths";

}  // namespace

void MainDialog::StartLibrary() {
    if (IsDestroyed() || state_.library) return;
    quorvel::MediaLibrary* library = windows::OpenPluginLibrary();
    // Without a plugin there is no window: the menu item stays greyed.
    if (!library) return;
    state_.library = std::make_unique<windows::LibraryHost>(library);
    SendMusicFolders();
    // The library window's index is read now, in the background, so that the window opens
    // on it at once.
    state_.library->Update();
    if (state_.playlistView)
        state_.playlistView->SetLibraryDropHandler(
            [this](const std::vector<std::string>& paths, int row) {
                if (state_.library && state_.playlistView)
                    windows::InsertIntoPlaylist(state_.playlistView->playlist(),
                                                state_.library->library(), paths, row);
            });
    commands_[res::kCmdMediaLibrary] = [this] { OpenLibrary(); };
    // The menu greyed the item when it was attached, before the library was there.
    if (state_.menu) state_.menu->EnableItem(res::kCmdMediaLibrary, true);
}

void MainDialog::SendMusicFolders() {
    if (state_.library)
        state_.library->SetFolders(
            env_.settings->ReadString(kPreferencesSection, kMusicPathsKey, ""));
}

void MainDialog::OpenLibrary() {
    if (!state_.library) return;
    windows::LibraryWindowEnv env;
    env.settings = env_.settings;
    env.library = state_.library.get();
    env.playlist = [this]() -> playlist::Playlist* {
        return state_.playlistView ? &state_.playlistView->playlist() : nullptr;
    };
    env.showProperties = [this](std::vector<std::string> paths) {
        windows::PropertiesOptions options;
        options.createTagger = env_.playlistOptions.createTagger;
        windows::PropertiesWindow::Open(state_.properties, this, *env_.settings, std::move(paths),
                                        options);
    };
    windows::LibraryWindow::Open(state_.libraryWindow, this, std::move(env));
}

void MainDialog::EndLibrary() {
    // The window reads the library's index; the library's threads use the plugins. Both go
    // here, on the UI thread, before the plugins are unloaded.
    windows::LibraryWindow::Close(state_.libraryWindow);
    if (state_.playlistView) state_.playlistView->SetLibraryDropHandler(nullptr);
    state_.library.reset();
}
