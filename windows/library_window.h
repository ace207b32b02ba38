// The library window: the media library as a tree (first level > album > track, the first
// level chosen in a box: artist, album artist, genre, year or folder) under a search field
// that filters it as the user types. Enter or a double click adds the chosen tracks to the
// playlist, Ctrl+Enter replaces the playlist with them and plays; they can be dragged onto
// the playlist, and the context menu offers Add, Replace, Play and Properties. With nothing
// chosen in the tree, a search's results are the chosen tracks.
//
// Its place is kept in the settings ("library_wnd_x", "_y", "_w", "_h").
//
// Threads: UI thread only.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/library_host.h"
#include "windows/library_rows.h"
#include "windows/library_tree.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeView;
class SettingsFile;

namespace playlist {
class Playlist;
}

namespace windows {

struct LibraryWindowEnv {
    SettingsFile* settings = nullptr;  // required; outlives the window
    LibraryHost* library = nullptr;    // required; outlives the window
    // The playlist the tracks go to; null while there is none.
    std::function<playlist::Playlist*()> playlist;
    // Opens the properties of these files.
    std::function<void(std::vector<std::string> paths)> showProperties;
};

class LibraryWindow : public QWidget {
    Q_OBJECT
  public:
    // Opens the window in `slot`, or gives it the focus when it is open. The search field
    // takes the typing.
    static LibraryWindow* Open(QPointer<LibraryWindow>& slot, QWidget* owner, LibraryWindowEnv env);
    // Keeps the place and deletes the window, if open.
    static void Close(QPointer<LibraryWindow>& slot);

    LibraryWindow(QWidget* owner, LibraryWindowEnv env);
    ~LibraryWindow() override;

    // Does `action` with the chosen tracks.
    void Perform(LibraryAction action);
    void ShowProperties();
    // The tracks Enter would take.
    std::vector<uint32_t> ChosenTracks() const;
    // Shows the host's newest index when it is not the one shown, keeping the open nodes and
    // the selection.
    void Refresh();

    QLineEdit* searchField() const { return search_; }
    QTreeView* tree() const { return tree_; }
    QComboBox* groupingBox() const { return grouping_; }
    LibraryTreeModel* model() const { return model_; }
    QMenu* menu() const { return menu_; }
    const LibraryIndex& index() const { return *index_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildMenu();
    void ApplySearch();
    void ShowStatus();
    void SavePlace();
    bool EnterKey(QKeyEvent& key);
    std::vector<std::string> Addresses(const std::vector<uint32_t>& tracks) const;
    std::vector<std::string> Paths(const std::vector<uint32_t>& tracks) const;

    LibraryWindowEnv env_;
    // Kept alive by the window until it shows the next one.
    std::shared_ptr<const LibraryIndex> index_;
    LibrarySearch searcher_;
    LibraryTreeModel* model_ = nullptr;
    QComboBox* grouping_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* menu_ = nullptr;
    bool placeSaved_ = false;
};

}  // namespace windows
