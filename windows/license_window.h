// The license window: "license.txt" from the program's folder, black on white in a
// read-only text box that follows the window's size.
//
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "kit/window_sizer.h"
#include "windows/secondary_window.h"

class QPlainTextEdit;

namespace windows {

class LicenseWindow : public SecondaryWindow {
    Q_OBJECT
  public:
    // `programFolder` ends in "/".
    LicenseWindow(QPointer<QWidget>& slot, SettingsFile* settings, std::string programFolder);

    // Opens the window (template 139) owned by `owner`, or focuses the open one.
    static void Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                     const std::string& programFolder);

    QPlainTextEdit* textBox() const { return text_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnSize(kit::SizeKind kind) override;

  private:
    std::string programFolder_;
    kit::WindowSizer sizer_;
    QPlainTextEdit* text_ = nullptr;
};

// The text a license file shows: up to its first NUL byte, invalid UTF-8 as U+FFFD.
QString LicenseTextOf(const std::string& bytes);

}  // namespace windows
