// The find window: a small modeless window with one edit line that searches the playlist's
// titles as the user types. While it is open, every row whose title holds the text is
// selected and one of them, the current match, has the focus. Enter steps to the next
// match, Shift+Enter to the previous one; Control+Enter keeps only the current match
// selected and closes; Escape puts back the selection from before the window opened and
// closes. The window also closes by itself once the keyboard focus has left its edit line.
//
// UI thread only. Its position is kept in the settings ("find_wnd_x", "find_wnd_y").
#pragma once

#include <QPointer>
#include <cstddef>
#include <vector>

#include "kit/dialog.h"
#include "playlist/title_search.h"

class QLineEdit;
class SettingsFile;

namespace playlist {

class FindWindow;
class Playlist;

// The find window's state, kept by the main window. `dialog` is non-null exactly while the
// window is open.
struct FindBox {
    QPointer<FindWindow> dialog;
    QPointer<QLineEdit> edit;         // control 1093
    std::vector<int> savedSelection;  // rows selected when the window opened, ascending
    int savedFocus = -1;              // the row that had the focus then, or -1
    size_t searchedLength = 0;        // bytes of the text last searched
    std::vector<int> matches;         // rows of the last search, ascending
    size_t position = 0;              // the current match in `matches`
};

// Timer of the find window: every 50 ms it searches when the text's length has changed,
// and closes the window once the focus is elsewhere.
inline constexpr int kFindSearchTimer = 350;

// Opens the find window over `list`, owned by `owner`; when it is open already, gives it
// the keyboard focus. `box`, `list` and `settings` must outlive the window, or (the list)
// be gone before it acts.
void OpenFindWindow(FindBox& box, QWidget* owner, Playlist& list, SettingsFile& settings);

class FindWindow : public kit::Dialog {
    Q_OBJECT
  public:
    FindWindow(FindBox& box, Playlist& list, SettingsFile& settings);

    // What the edit line's keys do (also reached as the dialog's OK and Cancel commands).
    // Enter: `modifiers` choose the step (Shift: back) or the close (Control).
    void Accept(Qt::KeyboardModifiers modifiers);
    void Cancel();
    // One tick of the search timer.
    void SearchTick();

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string EditText() const;
    void Search(const std::string& text);
    void Step(bool back);
    void ShowCaption(const std::string& text);
    void RestoreSelection();
    void WatchTitles();
    const TitleIndex& Titles();

    FindBox& box_;
    QPointer<Playlist> list_;
    SettingsFile& settings_;
    bool hadFocus_ = false;  // the edit had the focus at some tick
    // The titles as they were folded; refolded once the playlist's titles have changed.
    TitleIndex titles_;
    bool titlesStale_ = true;
};

}  // namespace playlist
