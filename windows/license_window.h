// The license window: "license.txt" from the program's folder, black on white in a
// read-only text box that follows the window's size. The file is read on a background
// thread and its text added to the box a part at a time by the window's timer, so a text
// of any size shows its beginning at once and the window keeps answering meanwhile.
//
// Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "kit/text_file.h"
#include "kit/window_sizer.h"
#include "windows/secondary_window.h"

class QPlainTextEdit;

namespace windows {

inline constexpr int kLicenseFillTimer = 100;
inline constexpr int kLicenseFillMs = 20;

class LicenseWindow : public SecondaryWindow {
    Q_OBJECT
  public:
    // `programFolder` ends in "/".
    LicenseWindow(QPointer<QWidget>& slot, SettingsFile* settings, std::string programFolder);

    // Opens the window (template 139) owned by `owner`, or focuses the open one.
    static void Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                     const std::string& programFolder);

    QPlainTextEdit* textBox() const { return text_; }
    // True while the file is read or part of its text is still to be added.
    bool IsFilling() const { return read_ != nullptr || filled_ < pending_.size(); }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnSize(kit::SizeKind kind) override;
    void OnTimer(int id) override;

  private:
    std::string programFolder_;
    kit::WindowSizer sizer_;
    QPlainTextEdit* text_ = nullptr;
    std::unique_ptr<kit::BackgroundWork<QString>> read_;  // until the read is over
    QString pending_;                                     // the whole text
    qsizetype filled_ = 0;                                // how much of it the box holds

    // Adds the next part of the text at the end of the box.
    void FillPart();
};

// The text a license file shows: up to its first NUL byte, invalid UTF-8 as U+FFFD.
QString LicenseTextOf(const std::string& bytes);

}  // namespace windows
