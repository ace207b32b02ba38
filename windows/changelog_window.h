// The changelog window: "changelog.txt" from the program's folder in the kit's text
// editor, made read-only by a key handler that passes on only the keys that move, search
// and copy. Escape and Ctrl+W close the window. A file of any size opens at once: it is
// read and split on a background thread and appears at the next tick of the window's
// timer.
//
// Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "kit/text_editor.h"
#include "kit/window_sizer.h"
#include "windows/secondary_window.h"

namespace windows {

inline constexpr int kChangelogTimer = 100;
inline constexpr int kChangelogTimerMs = 50;

// The kit's editor with the changelog's keys.
class ChangelogViewer : public kit::TextEditor {
    Q_OBJECT
  public:
    // `close` closes the window the viewer is in.
    explicit ChangelogViewer(std::function<void()> close, QWidget* parent = nullptr);
    ~ChangelogViewer() override;

  protected:
    void OnKey(int code, bool ctrlDown) override;

  private:
    std::function<void()> close_;
};

class ChangelogWindow : public SecondaryWindow {
    Q_OBJECT
  public:
    // `programFolder` ends in "/".
    ChangelogWindow(QPointer<QWidget>& slot, SettingsFile* settings, std::string programFolder);

    // Opens the window (template 138) owned by `owner`, or focuses the open one.
    static void Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                     const std::string& programFolder);

    ChangelogViewer* viewer() const { return viewer_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnSize(kit::SizeKind kind) override;

  private:
    std::string programFolder_;
    kit::WindowSizer sizer_;
    ChangelogViewer* viewer_ = nullptr;
};

}  // namespace windows
