// Desktop notifications of the track that starts playing, through the notification server
// on the session bus (org.freedesktop.Notifications). Each note replaces the one before it
// rather than piling up under it.
//
// Calls are asynchronous: the user-interface thread never waits for the server. Without a
// bus, or with no server on it, notes go nowhere and nothing is said.
//
// Threads: UI thread only.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>

#include "desktop/player_view.h"

namespace desktop {

inline constexpr char kNotificationsService[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";

struct TrackNote {
    TrackTexts texts;
    QImage cover;  // null: the note shows the program icon alone
};

// The summary (the title) and the body ("artist - album", or the one that is known).
QString NoteBody(const TrackTexts& texts);

class TrackNotifier : public QObject {
    Q_OBJECT
  public:
    // `bus` is the session bus in the program; tests give a private one.
    explicit TrackNotifier(QDBusConnection bus);

    // Sends the note, replacing the last one this notifier showed.
    void Show(const TrackNote& note);

    // The id the server gave the last note; 0 before any answer.
    uint32_t lastId() const { return lastId_; }
    // Answers received so far (successful or not).
    int answers() const { return answers_; }

  private:
    QDBusConnection bus_;
    uint32_t lastId_ = 0;
    int answers_ = 0;
};

}  // namespace desktop
