// Everything the program asks of the desktop through modal dialogs or the shell, behind
// one interface so that tests can record the calls and script the answers instead of
// blocking on a modal box.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace kit {

class UiServices {
public:
    virtual ~UiServices() = default;
    // A modal box with one OK button. `owner` may be null.
    virtual void MessageBox(QWidget* owner, const std::string& caption,
                            const std::string& text) = 0;
    // Opens `path` (a file or folder) with the desktop's default application; the path is
    // passed as one argument, never through a shell. Failures are silent.
    virtual void OpenWithDesktop(const std::string& path) { (void)path; }
};

// The process-wide services: the Qt implementation unless a test installed another.
UiServices& Ui();
// Installs `services` (not owned) for the rest of the run; null restores the Qt one.
void SetUi(UiServices* services);

// Shows real Qt dialogs.
class QtUiServices : public UiServices {
public:
    void MessageBox(QWidget* owner, const std::string& caption, const std::string& text) override;
    void OpenWithDesktop(const std::string& path) override;
};

// Records every call and never blocks; for tests.
class RecordingUiServices : public UiServices {
public:
    struct Message {
        bool hadOwner = false;
        std::string caption;
        std::string text;
    };
    void MessageBox(QWidget* owner, const std::string& caption, const std::string& text) override;

    void OpenWithDesktop(const std::string& path) override;

    std::vector<Message> messages;
    std::vector<std::string> opened;  // paths given to OpenWithDesktop, in order
};

}  // namespace kit
