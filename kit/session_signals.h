// The signals that end a session — SIGTERM (logout, shutdown, a service manager), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal closed) — turned into a call on the
// user-interface thread, so the program can end as its Exit command does instead of dying
// with its work unsaved.
//
// The signal handler only writes the signal's number into a pipe (the one thing that is
// safe to do there); a socket notifier on the pipe's other end runs the handler from the
// event loop. Signals that arrive while no event loop runs wait in the pipe.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kit {

class SessionEndSignals : public QObject {
    Q_OBJECT
  public:
    // Called on the user-interface thread once per signal received.
    using Handler = std::function<void(int signal)>;

    // Installs the signal handlers (for the rest of the process's life: a signal that comes
    // after this object is gone is swallowed, so the program still finishes its shutdown).
    // Needs a Qt application. One object per process.
    explicit SessionEndSignals(Handler handler, QObject* parent = nullptr);
    ~SessionEndSignals() override;

    // False when the pipe or the handlers could not be set up (the signals then keep their
    // default action).
    bool installed() const { return notifier_ != nullptr; }

  private:
    void OnReadable();

    Handler handler_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kit
