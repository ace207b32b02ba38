// The secondary windows under test: a Qt application, the program's templates, a private
// folder that stands for the program folder and holds the settings file.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "resources/program_resources.h"
#include "settings/settings_file.h"
#include "text_files.h"

namespace windows_test {

namespace fs = std::filesystem;

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "windows_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    res::RegisterProgramResources();
}

// Serves events until `done` holds; false if it never did (a guard against hangs only).
inline bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Presses and releases a key on `target`, as the keyboard does.
inline void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

inline void Type(QWidget* target, const QString& text) {
    for (QChar c : text) Press(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

class WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        char tmpl[] = "/tmp/qwindows_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        programFolder_ = folder_.string() + "/";
        settings_ = std::make_unique<SettingsFile>(programFolder_ + "quorvel.ini");
        owner_ = std::make_unique<QWidget>();
    }
    void TearDown() override {
        owner_.reset();
        ServeUntil([] { return true; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(folder_);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        quorvel::test_support::WriteText(programFolder_ + name, bytes);
    }
    int Int(const std::string& key) { return settings_->ReadInt("quorvel", key, -999); }
    // Waits until the window in `slot` is gone for good.
    bool WaitClosed(QPointer<QWidget>& slot, QPointer<QWidget> window) {
        return slot.isNull() && ServeUntil([&] { return window.isNull(); });
    }

    fs::path folder_;
    std::string programFolder_;
    std::unique_ptr<SettingsFile> settings_;
    std::unique_ptr<QWidget> owner_;
};

}  // namespace windows_test
