// The About window: the credits scroll up through a black image, fade out once they have
// passed and start again, one frame every 41 ms. Holding Ctrl shows two lines with another
// text.
//
// Threads: the user-interface thread only.
#pragma once

#include <QFont>
#include <QImage>
#include <array>
#include <string>

#include "windows/credits.h"
#include "windows/secondary_window.h"

namespace windows {

inline constexpr int kAboutTimer = 505;
inline constexpr int kAboutFrameMs = 41;

class AboutWindow : public SecondaryWindow {
    Q_OBJECT
  public:
    AboutWindow(QPointer<QWidget>& slot, SettingsFile* settings, const BuildInfo& build);

    // Opens the window (template 106) owned by `owner`, or focuses the open one.
    static void Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                     const BuildInfo& build);

    // Draws the next frame into the image and moves the animation on; the timer's work.
    void DrawFrame();
    const QImage& image() const { return backBuffer_; }
    const CreditsScroll& scroll() const { return scroll_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnPaint(QPainter& painter) override;

  private:
    void MakeBackBuffer();

    std::array<std::string, kCreditsLineCount> lines_;
    CreditsScroll scroll_;
    QImage backBuffer_;
    QFont font_;
};

}  // namespace windows
