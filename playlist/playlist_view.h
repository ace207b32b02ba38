// The playlist window: the list of rows below the transport strip, its column layout and
// colours (kept in the settings), the mark on the playing row (playing_row.h), its three
// popup menus, row dragging, files dropped from the desktop, tracks dropped from the library
// window (through a hook, as the playlist knows no library), and the autosaved playlist,
// read at creation and written at destruction.
//
// One instance per run, a child of the main window; Instance() reaches it. UI thread, except
// where Playlist (playlist.h) allows other threads.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/ini.h"
#include "playlist/autosave.h"
#include "playlist/file_adder.h"
#include "playlist/playlist.h"

class QMenu;
class SettingsFile;

namespace playlist {

class PlaylistTable;
class PlayingRowMark;

class PlaylistView : public QWidget {
    Q_OBJECT
  public:
    // Builds the columns from the settings and fills the rows from "quorvel.qpl" in
    // `settingsFolder` (which ends in a separator). `player` must outlive every use of the
    // view but its destruction, which only saves (the main window deletes the Player first).
    PlaylistView(QWidget* parent, SettingsFile& settings, std::string settingsFolder,
                 playback::Player& player, PlaylistOptions options = {});
    // Saves the layout and the autosaved playlist unless SaveState already did.
    ~PlaylistView() override;

    // The one view of the run, or null.
    static PlaylistView* Instance();

    Playlist& playlist() { return playlist_; }
    PlaylistTable& table() { return *table_; }
    PlayingRowMark& playingRowMark() { return *playingMark_; }
    std::string AutosavePath() const { return autosave_.path(); }
    // The path the autosaved playlist may be written to now, after an unread file there has
    // been moved aside; empty when it could not be (nothing may be written then).
    std::string AutosaveTarget() { return autosave_.MoveAsideIfUnread() ? autosave_.path() : ""; }
    // Pauses (false) or resumes (true) repainting of the list, as while the frame is dragged.
    void SetListRedraw(bool on);

    // Forwarded commands and file tasks (any thread).
    void AddFile(const std::string& path) { playlist_.AddFile(path); }
    void Clear() { playlist_.Clear(); }
    // Forwarded files (UI thread): queued behind earlier ones, read ahead and appended in
    // order about once per frame. FinishQueuedFiles appends all of them now. Another
    // program's playlist (.m3u, .m3u8, .pls, .xspf) is queued as its files.
    void QueueFile(std::string path);
    void FinishQueuedFiles() { adder_->Finish(); }
    // Records a forwarded change ("--addnew", "--open") as one undo step with the files
    // forwarded behind it.
    void StartForwardedChange(const char* name);

    // Stops worker calls, stores the column layout, then writes the autosaved playlist.
    // Runs once; the destructor calls it when nobody did.
    void SaveState();
    // The column layout as settings entries ("pl_column_order_%02d", "pl_column_width_%02d").
    std::vector<kit::IniEntry> LayoutEntries() const;

    void PlaySelected() { playlist_.PlaySelected(); }
    // A command of the panel's own menus, as if its item had been chosen (key actions).
    void SendPanelCommand(int id) { OnMenuCommand(id); }
    // Shows the sort menu below the list's header.
    void SortMenu();
    // Opens the folder of the focused selected row with the desktop.
    void OpenFileLocation();
    // New list colours, 0xRRGGBB (the preferences page).
    void SetColors(int background, int text);
    // Adds dropped files, folders (scanned for supported files) and other programs' playlists
    // (as their files), then selects the added rows and focuses the last row.
    void DropFiles(const std::vector<std::string>& paths);
    // Shows or hides a column from the header menu; the default set is not applied again.
    void ToggleColumn(int commandId);
    // Shows the default column set at default widths and hides the rest.
    void DefaultColumns();
    // Width of column `position` (0 when hidden).
    int ColumnWidth(int position) const;

    // Sorts by the column at `position`: header clicks and sort-menu choices come here.
    void Sort(int position);

    // Hooks for operations that live elsewhere. A context-menu item whose operation has
    // no handler is shown disabled.
    void SetCommandHandler(int menuId, std::function<void()> handler);
    // Receives the clipboard commands (cut, copy, paste) meant for the main window.
    void SetMainWindowCommandSink(std::function<void(int commandId)> sink);
    // Receives the title to show while rows are dragged ("Quorvel | Move to 4", or
    // "Quorvel " away from the rows). The main window owns its title, so the view never
    // sets it itself: the window's refresh then knows what is shown and restores it.
    void SetDragTitleSink(std::function<void(const std::string& title)> sink);
    // Inserts tracks dragged from the library window before row `row` (-1: after the last)
    // with the library's cells. Without it such a drop adds the tracks as dropped files.
    using LibraryDropHandler = std::function<void(const std::vector<std::string>& paths, int row)>;
    void SetLibraryDropHandler(LibraryDropHandler handler) { libraryDrop_ = std::move(handler); }

    // The menus, for the window's own use and for tests (shown non-modally).
    QMenu* headerMenu() { return headerMenu_; }
    QMenu* sortMenu() { return sortMenu_; }
    QMenu* contextMenu() { return contextMenu_; }
    void ShowHeaderMenu(QPoint globalPos);
    // Shows nothing when no row is selected.
    void ShowContextMenu(QPoint globalPos);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildColumns();
    void ApplyColors(int background, int text);
    void OnMenuCommand(int id);
    void OnRowDragMoved(int row);
    void OnRowDragDropped(int row);
    void OnLibraryTracksDropped(const QByteArray& text, int row);
    // The files of another program's playlist; what it left out, or why it could not be
    // read, is told once the current event is over.
    std::vector<std::string> ForeignPlaylistFiles(const std::string& path);
    void TellLater(const char* caption, std::string text);

    SettingsFile& settings_;
    std::string settingsFolder_;
    Playlist playlist_;
    Autosave autosave_;
    PlaylistTable* table_;
    FileAdder* adder_;
    bool joinForwardedAdds_ = false;  // the next forwarded file joins the step before it
    PlayingRowMark* playingMark_;
    QMenu* headerMenu_;
    QMenu* sortMenu_;
    QMenu* contextMenu_;
    std::map<int, std::function<void()>> handlers_;
    std::function<void(int)> mainWindowSink_;
    std::function<void(const std::string&)> dragTitleSink_;
    LibraryDropHandler libraryDrop_;
    bool saved_ = false;
};

}  // namespace playlist
