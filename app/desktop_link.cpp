/*
 * Fills desktop::MprisLinks with callbacks that reach the window through `state`, then starts the
 * service with them. Each callback reads state.handle when it runs, not when it is made. A
 * callback run after the window is gone therefore does nothing or returns null.
 */
#include "app/desktop_link.h"

#include "app/command_list.h"
#include "app/main_window.h"
#include "playlist/columns.h"

namespace {

constexpr int32_t kArtistColumnId = 40151;
constexpr int32_t kAlbumColumnId = 40152;

playlist::Playlist* PlaylistOf(MainWindow& state) {
    // Null when either the window or its playlist view is gone.
    return state.handle && state.playlistView ? &state.playlistView->playlist() : nullptr;
}

}  // namespace

desktop::TrackTexts RowTexts(MainWindow& state, int row) {
    desktop::TrackTexts texts;
    playlist::Playlist* list = PlaylistOf(state);
    // A row outside 0..count-1 yields empty texts without touching the model.
    if (!list || row < 0 || row >= list->model().count()) return texts;
    const auto cell = [&](int32_t columnId) {
        return std::string(list->model().cell(row, playlist::ColumnByCommand(columnId)));
    };
    texts.title = cell(playlist::kTitleColumnId);
    texts.artist = cell(kArtistColumnId);
    texts.album = cell(kAlbumColumnId);
    return texts;
}

std::unique_ptr<desktop::MprisService> StartDesktopLink(MainWindow& state) {
    desktop::MprisLinks links;
    links.player = [&state]() -> playback::Player* {
        return state.handle ? state.handle->player() : nullptr;
    };
    links.command = [&state](int id) {
        if (state.handle) state.handle->SendCommand(id);
    };
    links.raise = [&state] {
        // Sends the same CmdShow message that a "--show" start forwards.
        if (state.handle) state.handle->SendCopyData(CmdShow, std::string());
    };
    links.wakeAudio = [&state] {
        // What the window does when the user comes back to it: the audio system it let go
        // of while idle in the background starts again.
        if (state.handle && state.handle->audioSystem() &&
            !state.handle->audioSystem()->IsRunning())
            state.handle->SendActivateApp(true);
    };
    links.rowTexts = [&state](int row) { return RowTexts(state, row); };
    // The same messages a start with "--open FILE" sends.
    links.openFile = [&state](const std::string& path) {
        if (!state.handle) return;
        state.handle->SendCopyData(CmdOpenBegin, std::string());
        state.handle->SendCopyData(CmdAddFile, PathPayload(path));
        // state.handle is read again before the last message, so CmdOpenPlay goes out only if the
        // window is still there after the first two.
        if (state.handle) state.handle->SendCopyData(CmdOpenPlay, std::string());
    };
    links.follow = [&state](std::function<void()> notice) {
        state.desktopNotice = std::move(notice);
    };
    return desktop::MprisService::Start(std::move(links));
}
