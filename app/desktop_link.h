// Puts the running player on the desktop: the media-player interface on the session bus,
// wired to the main window's commands, its Player and its playlist.
#pragma once

#include <memory>

#include "desktop/mpris_service.h"

struct MainWindow;

// Null when there is no session bus; the player then runs without. `state` must outlive
// the service; once its main window is gone the service does nothing. UI thread.
std::unique_ptr<desktop::MprisService> StartDesktopLink(MainWindow& state);

// The texts playlist row `row` shows for the desktop (title, artist, album); empty ones for
// a row that is not there or once the window is gone.
desktop::TrackTexts RowTexts(MainWindow& state, int row);
