// The main window's side of the media library: the plugin's library offered once the window
// shows (start-up does not wait for its database) and opened while music folders are set or
// when its window is asked for (a library with nothing to follow costs neither its database
// nor its threads), the music folders handed over, the library window opened by its
// command, and its tracks dropped on the playlist inserted.
#include <QTimer>
#include <string_view>

#include "app/main_window.h"
#include "plugin_host/plugin_tables.h"
#include "plugin_host/plugin_api/quorvel_media_library.h"
#include "plugin_host/plugin_api/quorvel_plugin.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "windows/library_rows.h"
#include "windows/selected_tracks.h"

namespace {

constexpr char kPreferencesSection[] = "preferences";
constexpr char kMusicPathsKey[] = "music_paths";

bool HasPluginLibrary() {
    const std::string_view prefix = quorvel::kMediaLibraryPrefix;
    for (const auto& [address, name] : host::Registrations()) {
        if (address == 0 || std::string_view(name).substr(0, prefix.size()) != prefix) continue;
        // A record that only announces the page has no factory.
        if (reinterpret_cast<const quorvel::MediaLibraryRecord*>(address)->open) return true;
    }
    return false;
}

// The folders are kept as "a;b;": separators alone name none.
bool NamesFolders(const std::string& paths) {
    return paths.find_first_not_of(';') != std::string::npos;
}

}  // namespace

void MainDialog::StartLibrary() {
    // Without a plugin there is no window: the menu item stays greyed.
    if (IsDestroyed() || HandlesCommand(res::kCmdMediaLibrary) || !HasPluginLibrary()) return;
    commands_[res::kCmdMediaLibrary] = [this] { OpenLibrary(); };
    // The menu greyed the item when it was attached, before the library was there.
    if (state_.menu) state_.menu->EnableItem(res::kCmdMediaLibrary, true);
    if (NamesFolders(env_.settings->ReadString(kPreferencesSection, kMusicPathsKey, "")))
        OpenLibraryOnce();
}

bool MainDialog::OpenLibraryOnce() {
    if (state_.library) return true;
    if (IsDestroyed() || state_.libraryTried) return false;
    state_.libraryTried = true;
    quorvel::MediaLibrary* library = windows::OpenPluginLibrary();
    if (!library) {
        // A database that cannot be opened leaves nothing to show. The command may be the
        // caller: it goes once the call is over.
        QTimer::singleShot(0, this, [this] {
            commands_.erase(res::kCmdMediaLibrary);
            if (state_.menu) state_.menu->EnableItem(res::kCmdMediaLibrary, false);
        });
        return false;
    }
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
    return true;
}

void MainDialog::SendMusicFolders() {
    const std::string folders = env_.settings->ReadString(kPreferencesSection, kMusicPathsKey, "");
    if (state_.library)
        state_.library->SetFolders(folders);
    else if (NamesFolders(folders))
        OpenLibraryOnce();  // hands the folders over as it opens
}

void MainDialog::OpenLibrary() {
    if (!OpenLibraryOnce()) return;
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
