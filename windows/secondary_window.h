// What the modeless secondary windows have in common: one window at a time, kept in a
// member of the main window's state (null while closed); Enter arrives as the OK command
// and Escape as the cancel command, as the dialog manager delivers them; and a screen
// position remembered in the settings file.
//
// Threads: the user-interface thread only.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <string>

#include "kit/dialog.h"

class SettingsFile;

namespace windows {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Gives the window in `slot` the keyboard focus when there is one; otherwise `create`
// makes the window (null when that failed), which is shown and focused. The keyboard goes
// to the window's focused control, so one opened for typing takes typing at once.
void OpenOrFocus(QPointer<QWidget>& slot, const std::function<kit::Dialog*()>& create);

class SecondaryWindow : public kit::Dialog {
    Q_OBJECT
  public:
    // `slot` (the main window state's member) holds this window while it is open and must
    // outlive it. `positionKey` is the short name of the settings keys ("about" for
    // "about_wnd_x" and "about_wnd_y"); empty for a window that keeps no position.
    SecondaryWindow(QPointer<QWidget>& slot, SettingsFile* settings, std::string positionKey);
    ~SecondaryWindow() override;

  protected:
    // Takes the slot; call first thing in OnInit.
    void Register();
    // Sets the size of the window and moves it to its remembered position, (0, 50) at first.
    void PlaceAtSavedPosition(QSize size);
    // Writes the position and frees the slot; call from OnDestroy.
    void Release();

    // The cancel command closes the window.
    void OnCommand(int id) override;
    void keyPressEvent(QKeyEvent* event) override;

    SettingsFile* settings_;

  private:
    QPointer<QWidget>& slot_;
    std::string positionKey_;
};

}  // namespace windows
