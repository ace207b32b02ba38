// The main window: a resizable top-level window with the transport strip across the top and
// the playlist panel below. It starts and ends the visible parts of the program (Player,
// audio system, panels, restored geometry and playback state), keeps the title up to date
// (it doubles as a status line), releases the audio device while the program idles in the
// background, receives forwarded commands and saves the state when it is destroyed.
//
// Threads: everything here runs on the user-interface thread.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/activity_watch.h"
#include "app/key_actions.h"
#include "app/session_autosave.h"
#include "filetasks/file_progress_window.h"
#include "filetasks/file_task.h"
#include "kit/dialog.h"
#include "kit/menu.h"
#include "kit/window_sizer.h"
#include "playback/audio_system.h"
#include "playback/player.h"
#include "playlist/find_window.h"
#include "playlist/playlist_view.h"
#include "replaygain/scan_command.h"
#include "skin/theme_pack.h"
#include "windows/artwork_window.h"
#include "windows/library_window.h"
#include "windows/preferences_window.h"
#include "windows/preview_artwork_window.h"
#include "windows/properties_window.h"

class SettingsFile;
namespace skin {
class TransportPanel;
}

// The last normal (neither minimised nor maximised) frame, in screen pixels.
struct SavedGeometry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A short message shown in the title for about half a second, or longer when asked.
struct TransientStatus {
    int ticks = 0;  // milliseconds shown so far
    int shownMs = 0;
    std::string message;
};

class MainDialog;

// The state of the program's windows: one instance, created after the plugins are loaded and
// destroyed at the end of shutdown. A window's member is non-null exactly while it is open.
struct MainWindow {
    MainDialog* handle = nullptr;
    QPointer<kit::MenuBar> menu;  // menu 155
    kit::WindowSizer sizer;
    bool framePress = false;       // the frame is being dragged; the list does not repaint
    bool framePressMoved = false;  // the frame moved since the last frame-press tick
    SavedGeometry savedGeometry;
    QPointer<playlist::PlaylistView> playlistView;
    QPointer<kit::Dialog> transportPanel;
    QPointer<QWidget> preferences;
    windows::PreferencesMemory preferencesMemory;  // kept between openings of the window
    filetasks::FileTask fileTask;
    QPointer<filetasks::FileProgressWindow> fileProgress;
    QPointer<windows::PropertiesWindow> properties;
    QPointer<windows::ArtworkWindow> artwork;
    QPointer<windows::PreviewArtworkWindow> previewArtwork;
    QPointer<QWidget> about;
    QPointer<QWidget> license;
    QPointer<QWidget> changelog;
    QPointer<QWidget> exactVolume;
    playlist::FindBox find;
    // The media library (null without its plugin) and its window.
    std::unique_ptr<windows::LibraryHost> library;
    bool libraryTried = false;  // the plugin opens it at most once a run
    QPointer<windows::LibraryWindow> libraryWindow;
    std::string title;
    TransientStatus transientStatus;
    // Told whenever something the desktop's media-player interface shows may have changed.
    std::function<void()> desktopNotice;
    // Told of each change of the loaded track or of its pause (the tray and the notes).
    std::function<void()> trackNotice;
    // Told when the preferences window has written its changes.
    std::function<void()> preferencesApplied;
    // Asked when the close box is pressed: true hides the window into the tray instead of
    // exiting.
    std::function<bool()> hideOnClose;
};

// What the main window takes from the rest of the program.
struct MainWindowEnv {
    SettingsFile* settings = nullptr;  // must outlive the window
    std::string programFolder;         // ends in "/"
    std::string settingsFolder;        // ends in "/"; the autosaved playlist lives here
    // Ends the message loop; null means kit::PostQuitMessage.
    std::function<void(int exitCode)> postQuit;
    // How long after a change the session is saved (the settings below and the autosaved
    // playlist); tests shorten it.
    SessionAutosave::Options autosave;
    // Null factories mean the plugin host's (tests put their own sources and outputs here).
    playback::PlayerOptions playerOptions;
    playback::AudioSystemOptions audioOptions;
    playlist::PlaylistOptions playlistOptions;
};

// Timers of the main window.
inline constexpr int kMenuRefreshTimer = 810;       // 500 ms: menu check marks, idle check
inline constexpr int kTitleTimer = 820;             // 90 ms: title refresh
inline constexpr int kStatusTimer = 830;            // 90 ms: TransientStatus
inline constexpr int kStatusShownMs = 500;          // a TransientStatus, unless told otherwise
inline constexpr int kTransportRefreshTimer = 700;  // the transport panel's 90 ms refresh
inline constexpr int kFramePressTimer = 800;        // 50 ms while the frame is dragged
inline constexpr int kFileProgressTimer = 840;      // 50 ms: the file progress window

class MainDialog : public kit::Dialog {
    Q_OBJECT
  public:
    MainDialog(MainWindow& state, MainWindowEnv env);
    ~MainDialog() override;

    // Creates the window from its template and runs the whole initialisation. False when
    // the window could not be created.
    bool Create();

    // Shows "Quorvel " + `message` in the title for about half a second, or `shownMs`.
    void ShowTransientStatus(const std::string& message, int shownMs = kStatusShownMs);
    // The title as composed from the play queue: "Quorvel" or "Quorvel | Next: 12 [3]".
    std::string ComposeTitle() const;

    // True when command `id` has an operation here; the menu greys the others.
    bool HandlesCommand(int id) const { return commands_.count(id) != 0; }

    // The program's modeless windows register while they are open, so that Escape and
    // Enter reach them as cancel and OK; key actions never fire from inside them.
    void RegisterModelessWindow(kit::Dialog* window) {
        if (keyActions_) keyActions_->RegisterModelessWindow(window);
    }
    void UnregisterModelessWindow(kit::Dialog* window) {
        if (keyActions_) keyActions_->UnregisterModelessWindow(window);
    }

    // True while the title, the menu and the strip are refreshed by their timers; they
    // sleep once nothing plays and nothing happened for a while, and wake on the next event
    // that may change what they show.
    bool RefreshAwake() const { return refreshAwake_; }

    playback::Player* player() { return player_.get(); }
    playback::AudioSystem* audioSystem() { return audio_.get(); }
    MainWindow& state() { return state_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnSize(kit::SizeKind kind) override;
    void OnMove(QPoint clientTopLeft) override;
    void OnActivateApp(bool active) override;
    bool OnCopyData(uint32_t code, const std::string& payload) override;
    void OnClose() override;

  private:
    // The receiver's side of the forwarding protocol; false for a malformed message.
    bool HandleRemoteCommand(uint32_t code, const std::string& payload);
    // Ends a forwarded "--open": plays the first of the files it added.
    void PlayOpenedFiles();
    // Fills `commands_` (main_commands.cpp).
    void RegisterCommands();
    // Says once why Play cannot be heard when the output did not open.
    void TellUnplayableOutput();
    // Asks for a file name and writes the playlist there.
    void SavePlaylist();
    // The track windows: properties and preview of the selected rows, the current cover.
    void OpenProperties();
    void OpenPreviewArtwork();
    void ToggleArtwork();
    void CloseTrackWindows();
    // The media library (main_library.cpp): offered once the window shows, opened then when
    // music folders are set (else when they are set or its window opens), told the music
    // folders when the preferences close, ended before the plugins unload.
    void StartLibrary();
    bool OpenLibraryOnce();
    void SendMusicFolders();
    void OpenLibrary();
    void EndLibrary();
    void AttachMenu();
    void CreatePanels();
    void RestoreGeometry();
    void RestorePlaybackState();
    // The settings this window keeps, with their current values: geometry, volume, playback
    // flags and the playlist's column layout. Saved a few seconds after they change and
    // when the window closes.
    std::vector<kit::IniEntry> SessionEntries() const;
    void SetTitle(const std::string& title);
    void OnTransientStatusTick();
    // "| N files could not be added" for a few seconds; files refused while it shows add
    // to its count, so a drop whose rows come in several batches is told once.
    void OnFilesRefused(int count);
    // "| Cannot open <file name>" for a few seconds when the Player passed over a file that
    // did not open; true when it shows.
    bool TellOpenFailure();
    void OnMenuRefreshTick();
    // The sleep and wake of the refresh timers (820, 810 and the strip's).
    void WakeRefresh();
    void SleepRefresh();
    void CountQuietTick();
    // Tells the desktop interface when what it shows may have changed.
    void NoticeDesktopChange();
    // The Player's news of a new track or pause, on the UI thread.
    void OnTrackChange();
    // A track plays (loaded and not paused): what is shown moves on by itself.
    bool Playing() const;
    skin::TransportPanel* Strip() const;
    void OnFramePress();
    void OnFramePressTick();
    void SetTimeDisplayChecks(bool elapsed);
    // "Undo <what>" and "Redo <what>", greyed while there is no such step.
    void RefreshHistoryItems(kit::MenuBar& menu);
    bool AudioRunning() const;
    bool TrackLoaded() const;
    // A file command: asks for the folder or files and hands them to the file task.
    void FileCommand(filetasks::Task task);
    void OnFileProgressTick();
    void CreateKeyActions();
    // Ends the file task worker before the playlist and the Player it works on go.
    void StopFileTasks();

    MainWindow& state_;
    MainWindowEnv env_;
    std::unique_ptr<playback::Player> player_;
    std::unique_ptr<playback::AudioSystem> audio_;
    std::unique_ptr<skin::ThemePack> themePack_;  // read once; the strip's images come from it
    std::unique_ptr<SessionAutosave> autosave_;
    std::unique_ptr<app::KeyActions> keyActions_;
    // "Scan ReplayGain" and the loudness cache the Player's gain lookup reads.
    std::unique_ptr<replaygain::ScanCommand> gainScan_;
    // What each command id does. Menu items, key actions and forwarded commands all come
    // through OnCommand and are looked up here; ids without an entry are ignored.
    std::map<int, std::function<void()>> commands_;
    // The row count when a forwarded "--open" began; -1 outside one.
    int openFromRow_ = -1;
    // The count in the title's message of refused files while it shows.
    int refusedShown_ = 0;
    uint32_t openFailuresTold_ = 0;
    std::unique_ptr<app::ActivityWatch> activity_;
    bool refreshAwake_ = false;
    bool offline_ = false;  // the audio device was let go in the background
    int quietTicks_ = 0;    // title ticks in a row with nothing playing and nothing happening
    // What the desktop interface shows of the Player at the last title tick, so a change made
    // by the decoding thread (a new track, the end of the list) is told without polling.
    uint64_t desktopMark_ = 0;
};
