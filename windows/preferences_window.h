// The preferences window: a tree of pages on the left (General, Media library when a
// media-library plugin is present, Playback, Audio system with one entry per output
// plugin's own settings page, Disk I/O), the selected page on the right, and OK, Cancel
// and Apply. Most changes wait in a PendingSettings until OK or Apply; the audio system's
// name, the music folders and what the plugins' pages change are written at once. OK and
// Apply hand the playback settings to the Player, which uses them from the next track on.
//
// The window releases the audio system while it is open with nothing loaded, so the
// outputs' devices can be chosen and opened afresh; closing it starts the audio system
// again with the settings stored by then. A track that its "Stop playback" button stopped
// goes on from where it was once the audio system runs again.
//
// Modeless and single: ShowPreferences opens it or focuses the open one. UI thread only.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/dialog.h"
#include "playback/playback_spot.h"
#include "quorvel_plugin.h"

class QTreeWidget;
class QTreeWidgetItem;
class SettingsFile;

namespace playback {
class AudioSystem;
class Player;
}  // namespace playback

namespace windows {

class PendingSettings;

// What the window keeps between openings for the whole run.
struct PreferencesMemory {
    std::array<uint32_t, 16> customColors{};  // the colour dialogs' custom colours
};

// What the window takes from the program. Everything must outlive the window.
struct PreferencesEnv {
    SettingsFile* settings = nullptr;
    playback::Player* player = nullptr;
    playback::AudioSystem* audio = nullptr;
    QWidget* mainWindow = nullptr;  // owns the audio system's message boxes
    // New list colours, 0xRRGGBB (background, text): the playlist and properties lists.
    std::function<void(int background, int text)> applyColors;
    // Every registered interface name in the plugin host's order; null means the host's.
    std::function<std::vector<std::string>()> registeredNames;
    // An output's settings page ("audio_properties:" + system); null means the host's.
    std::function<quorvel::SettingsPage*(const char* system)> createPage;
};

// Page numbers, kept as each tree item's data and stored as "last_page".
inline constexpr int kGeneralPage = 0;
inline constexpr int kMediaLibraryPage = 1;
inline constexpr int kAudioSystemPage = 2;
inline constexpr int kDiskIoPage = 3;
inline constexpr int kPlaybackPage = 4;
inline constexpr int kFirstPluginPage = 1200;  // to 1299, from the system's name (below)
inline constexpr int kLastPluginPage = 1299;

// The page number of the output page of `system`, one of `systems`: made from the name
// alone, unless another of `systems` lands on the same number.
int OutputPageNumber(const std::vector<std::string>& systems, const std::string& system);
inline constexpr int kApplyTimer = 600;

class PreferencesWindow : public kit::Dialog {
    Q_OBJECT
  public:
    PreferencesWindow(PreferencesEnv env, PreferencesMemory& memory);
    ~PreferencesWindow() override;

    bool Create();
    // Runs when the window is being destroyed, before the audio system starts again.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }
    // Forgets the Player, the audio system and the colour receiver (they are going away).
    void DetachProgram();

    // For tests and the window's own use.
    QTreeWidget* tree() const;
    kit::Dialog* pageWindow() const { return page_; }
    quorvel::SettingsPage* pluginPage() const { return pluginPage_.get(); }
    const PendingSettings& pending() const { return *pending_; }
    // Selects the tree item with page number `page`; false when there is none.
    bool SelectPage(int page);

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FillTree();
    void ShowPage(QTreeWidgetItem* item);
    void DestroyPage();
    void ShowPageDialog(kit::Dialog* page, int templateId);
    void ShowPluginPage(const std::string& system);
    void StopPlaybackForPages();
    void WriteAndApply();
    bool TrackLoaded() const;
    std::vector<std::string> AudioSystems() const;

    PreferencesEnv env_;
    PreferencesMemory& memory_;
    std::function<void()> closed_;
    std::unique_ptr<PendingSettings> pending_;
    int rememberedPage_ = 0;
    QTreeWidgetItem* itemToSelect_ = nullptr;
    QPointer<kit::Dialog> page_;
    std::unique_ptr<quorvel::SettingsPage> pluginPage_;
    // The track the "Stop playback" button stopped, to go on with after the restart.
    playback::PlaybackSpot stoppedSpot_;
};

// The "Preferences..." command: opens the window into `slot` or focuses the one there.
// `slot` and `memory` live as long as the program's windows.
void ShowPreferences(QPointer<QWidget>& slot, PreferencesMemory& memory, PreferencesEnv env);
// Shutdown, before the Player and the audio system go: closes the window in `slot`, if any,
// as Cancel does but without starting the audio system again. Its plugin page is deleted
// now, while the plugins are loaded.
void ClosePreferences(QPointer<QWidget>& slot);

}  // namespace windows
