// A Qt application for the tests that need widgets or an event loop.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "kit_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Serves events until `done` holds; false if it never did (a guard against hangs, not a
// timing check).
inline bool ServeEventsUntil(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running event loop deferred deletions wait for an explicit flush.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
