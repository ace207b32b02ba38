// Everything the program asks of the desktop through modal dialogs or the shell, behind
// one interface so that tests can record the calls and script the answers instead of
// blocking on a modal box.
#pragma once

#include <QtCore/qcontainerfwd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace kit {

struct FileFilter {
    std::string description;  // "Quorvel playlists (*.QPL)"
    std::string patterns;     // "*.qpl", several separated by ";"
};

// The filters as a QFileDialog takes them: "Quorvel playlists (*.QPL) (*.qpl *.QPL)", each
// pattern also in capitals.
QStringList DialogNameFilters(const std::vector<FileFilter>& filters);

class UiServices {
public:
    virtual ~UiServices() = default;
    // A modal box with one OK button. `owner` may be null.
    virtual void MessageBox(QWidget* owner, const std::string& caption,
                            const std::string& text) = 0;
    // The same box without the warning icon, for information the user asked for.
    virtual void InformationBox(QWidget* owner, const std::string& caption,
                                const std::string& text) {
        MessageBox(owner, caption, text);
    }
    // Opens `path` (a file or folder) with the desktop's default application; the path is
    // passed as one argument, never through a shell. Failures are silent.
    virtual void OpenWithDesktop(const std::string& path) { (void)path; }
    // Opens a web address with the desktop's browser. Failures are silent.
    virtual void OpenUrl(const std::string& url) { (void)url; }
    // A modal save dialog. `filters` are (description, pattern list) pairs such as
    // {"Quorvel playlists (*.QPL)", "*.qpl"}; a chosen name without an extension gets
    // `defaultExtension`. The chosen path (UTF-8), or empty when cancelled.
    virtual std::string SaveFileDialog(QWidget* owner, const std::string& title,
                                       const std::vector<FileFilter>& filters,
                                       const std::string& defaultExtension) {
        (void)owner, (void)title, (void)filters, (void)defaultExtension;
        return {};
    }
    // A modal folder picker with no initial folder. The chosen folder (UTF-8), or empty
    // when cancelled.
    virtual std::string FolderDialog(QWidget* owner, const std::string& title) {
        (void)owner, (void)title;
        return {};
    }
    // A modal open dialog for existing files, several may be chosen. The chosen paths
    // (UTF-8, full) in the order the dialog gives them; empty when cancelled.
    virtual std::vector<std::string> OpenFilesDialog(QWidget* owner, const std::string& title,
                                                     const std::vector<FileFilter>& filters,
                                                     const std::string& defaultExtension) {
        (void)owner, (void)title, (void)filters, (void)defaultExtension;
        return {};
    }
    // A modal colour dialog opened fully, starting at `initial` (0xRRGGBB), with the
    // caller's sixteen custom colours, which the user may change (they are updated either
    // way). True with `chosen` (0xRRGGBB) when the user accepted.
    virtual bool ColorDialog(QWidget* owner, uint32_t initial,
                             std::array<uint32_t, 16>& customColors, uint32_t& chosen) {
        (void)owner, (void)initial, (void)customColors, (void)chosen;
        return false;
    }
};

// The process-wide services: the Qt implementation unless a test installed another.
UiServices& Ui();
// Installs `services` (not owned) for the rest of the run; null restores the Qt one.
void SetUi(UiServices* services);

// Shows real Qt dialogs.
class QtUiServices : public UiServices {
public:
    void MessageBox(QWidget* owner, const std::string& caption, const std::string& text) override;
    void InformationBox(QWidget* owner, const std::string& caption,
                        const std::string& text) override;
    void OpenWithDesktop(const std::string& path) override;
    void OpenUrl(const std::string& url) override;
    std::string SaveFileDialog(QWidget* owner, const std::string& title,
                               const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override;
    std::string FolderDialog(QWidget* owner, const std::string& title) override;
    std::vector<std::string> OpenFilesDialog(QWidget* owner, const std::string& title,
                                             const std::vector<FileFilter>& filters,
                                             const std::string& defaultExtension) override;
    bool ColorDialog(QWidget* owner, uint32_t initial, std::array<uint32_t, 16>& customColors,
                     uint32_t& chosen) override;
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
    void OpenUrl(const std::string& url) override;
    // Pops the next scripted answer; empty (cancelled) when none is left.
    std::string SaveFileDialog(QWidget* owner, const std::string& title,
                               const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override;

    struct SaveDialog {
        bool hadOwner = false;
        std::string title;
        std::vector<FileFilter> filters;
        std::string defaultExtension;
    };

    std::vector<Message> messages;
    std::vector<std::string> opened;  // paths given to OpenWithDesktop, in order
    std::vector<std::string> urls;    // addresses given to OpenUrl, in order
    std::vector<SaveDialog> saveDialogs;
    std::vector<std::string> saveAnswers;  // answered front first

    // Pop the next scripted answer; cancelled when none is left.
    std::string FolderDialog(QWidget* owner, const std::string& title) override;
    std::vector<std::string> OpenFilesDialog(QWidget* owner, const std::string& title,
                                             const std::vector<FileFilter>& filters,
                                             const std::string& defaultExtension) override;
    std::vector<std::string> folderDialogs;  // titles of the folder dialogs shown, in order
    std::vector<SaveDialog> openDialogs;     // the open dialogs shown, in order
    std::vector<std::string> folderAnswers;  // answered front first
    std::vector<std::vector<std::string>> openAnswers;  // answered front first

    // Colour dialogs: what each was opened with; answers popped front first, a missing one
    // or a negative one is a cancel. `customColorAnswers`, when set, is what the user leaves
    // in the custom colours.
    bool ColorDialog(QWidget* owner, uint32_t initial, std::array<uint32_t, 16>& customColors,
                     uint32_t& chosen) override;
    struct ColorRequest {
        bool hadOwner = false;
        uint32_t initial = 0;
        std::array<uint32_t, 16> customColors{};
    };
    std::vector<ColorRequest> colorDialogs;
    std::vector<int64_t> colorAnswers;
    std::vector<std::array<uint32_t, 16>> customColorAnswers;
};

}  // namespace kit
