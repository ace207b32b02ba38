// The text and information windows with large files: how long opening the changelog and
// the license window holds the user-interface thread, how long until the text is shown,
// the longest the event loop waits in between, and how long a search through the whole
// changelog and one About frame take. Headless; prints wall times.
//
// Usage: bench_text_windows [megabytes, default 8]
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/text_editor.h"
#include "resources/program_resources.h"
#include "settings/settings_file.h"
#include "windows/about_window.h"
#include "windows/changelog_window.h"
#include "windows/license_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds since `since`, read from the steady clock so that changes to the system
// clock cannot skew a figure.
double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A changelog-like text: releases with short bullet lines.
std::string MakeText(size_t bytes) {
    std::string text;
    text.reserve(bytes + 100);
    // Each release is a header and up to 40 bullet lines, and both loops stop once the size
    // reaches `bytes`. The text therefore ends a little past the target, and its last release may
    // be short. With 0 megabytes, the text is the needle line alone.
    for (int release = 1; text.size() < bytes; ++release) {
        text += "\n" + std::to_string(release) + ".0\n-----\n";
        for (int i = 0; i < 40 && text.size() < bytes; ++i)
            text += "- Entry " + std::to_string(i) + " of release " + std::to_string(release) +
                    ": something the player does better now, told in a line.\n";
    }
    // The needle goes on after the loop, so it is the very last line. No other line contains
    // "needle", so the search below must pass through the whole text to find it.
    text += "needle at the end\n";
    return text;
}

// Serves events until `done`; returns the longest single pass of the event loop.
template <class Done>
double ServeUntil(Done done) {
    double longest = 0;
    // Each pass handles events for at most about 5 ms. A single handler can still run longer, and
    // `longest` records the slowest pass, so it shows how long one event held the thread.
    while (!done()) {
        auto pass = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, Ms(pass));
    }
    return longest;
}

void Flush() {
    // Several passes, each delivering posted deferred deletes, let windows closed in one block
    // actually be deleted before the next block starts timing.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is built, because the platform plugin is chosen at construction.
    // This lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    res::RegisterProgramResources();
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    // mkdtemp fills in the Xs in place, so `tmpl` then names the created folder.
    char tmpl[] = "/tmp/qtextbench_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path folder = tmpl;
    const std::string programFolder = folder.string() + "/";
    SettingsFile settings(programFolder + "quorvel.ini");
    // Shifting by 20 turns megabytes into bytes: the default 8 gives 8388608.
    const std::string text = MakeText(megabytes << 20);
    // The same text serves as both changelog and license, so the two windows are measured on
    // identical input.
    std::ofstream(folder / "changelog.txt", std::ios::binary) << text;
    std::ofstream(folder / "license.txt", std::ios::binary) << text;
    std::printf("text files: %.1f MB each\n", text.size() / 1048576.0);
    QWidget owner;

    {
        QPointer<QWidget> slot;
        auto start = Clock::now();
        windows::ChangelogWindow::Open(slot, &owner, &settings, programFolder);
        auto* window = static_cast<windows::ChangelogWindow*>(slot.data());
        // This covers only the synchronous Open call. The viewer may still be loading afterwards,
        // so events are served until IsLoading turns false.
        const double opened = Ms(start);
        kit::TextEditor* viewer = window->viewer();
        const double longest = ServeUntil([&] { return !viewer->IsLoading(); });
        // A synchronous repaint makes `shown` include the first drawing of the loaded text.
        viewer->repaint();
        const double shown = Ms(start);
        std::printf(
            "changelog window: open returns after %.1f ms, text shown after %.1f ms "
            "(%d lines), longest event-loop pass meanwhile %.1f ms\n",
            opened, shown, viewer->lineCount(), longest);
        start = Clock::now();
        viewer->Key(6, true);
        for (char c : std::string("needle")) viewer->Key(c, false);
        viewer->Key(13, false);
        std::printf("changelog search to the last line: %.1f ms (found on line %d)\n", Ms(start),
                    viewer->cursorLine() + 1);
        start = Clock::now();
        viewer->Key(kit::kEditorKeyPageUp, false);
        viewer->repaint();
        std::printf("changelog page up and repaint: %.2f ms\n", Ms(start));
        window->Destroy();
        Flush();
    }
    {
        QPointer<QWidget> slot;
        auto start = Clock::now();
        windows::LicenseWindow::Open(slot, &owner, &settings, programFolder);
        const double opened = Ms(start);
        auto* window = static_cast<windows::LicenseWindow*>(slot.data());
        window->show();
        // The wait has two phases: until the document holds any text (first part shown), then
        // until filling ends. `longest` is the maximum over both phases.
        double longest = ServeUntil([&] { return !window->textBox()->document()->isEmpty(); });
        const double first = Ms(start);
        longest = std::max(longest, ServeUntil([&] { return !window->IsFilling(); }));
        std::printf(
            "license window with the same file: open returns after %.1f ms, first part "
            "shown after %.1f ms, whole text after %.1f ms, longest event-loop pass "
            "meanwhile %.1f ms\n",
            opened, first, Ms(start), longest);
        window->Destroy();
        Flush();
    }
    {
        QPointer<QWidget> slot;
        windows::AboutWindow::Open(slot, &owner, &settings, {"2.30 (x64)", "now", "0"});
        auto* about = static_cast<windows::AboutWindow*>(slot.data());
        const int frames = 2000;
        auto start = Clock::now();
        // The frames are timed together and the total is divided by 2000, so 100 ms in all prints
        // 0.050 ms per frame.
        for (int i = 0; i < frames; ++i) about->DrawFrame();
        std::printf("about window: %.3f ms per frame (a frame every 41 ms)\n", Ms(start) / frames);
        about->Destroy();
        Flush();
    }
    fs::remove_all(folder);
    return 0;
}
