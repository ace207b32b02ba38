// The transport strip along the top of the main window: time display, repeat and shuffle
// toggles, seek slider, status text (progress percent and volume in dB), volume slider and
// the pause, previous, next, play and stop buttons. Its content is a tree of virtual-window
// controls painted into one back buffer. A refresh tick copies the Player's state and
// updates the controls; a control repaints only when what it shows changed. While a track
// plays the next tick comes when the time, the percent or the track would next change (at
// most a second and at least 90 ms later); the owner puts the refresh to sleep while
// nothing can change and wakes it when something may have.
//
// Threads: user-interface thread. Each read of the Player takes the PlayerLock for one copy
// and releases it before anything is formatted or drawn.
#pragma once

#include <functional>
#include <string>

#include "kit/bitmap.h"
#include "kit/dialog.h"
#include "kit/vwnd.h"
#include "kit/vwnd_controls.h"
#include "playback/player.h"
#include "skin/skin_images.h"
#include "skin/transport_accessible.h"
#include "skin/transport_controls.h"

namespace skin {

// Ids of the strip's controls.
inline constexpr int kPauseButtonId = 1000;
inline constexpr int kPreviousButtonId = 1001;
inline constexpr int kNextButtonId = 1002;
inline constexpr int kPlayButtonId = 1003;
inline constexpr int kStopButtonId = 1004;
inline constexpr int kTimeTextId = 1005;
inline constexpr int kSeekSliderId = 1006;
inline constexpr int kStatusTextId = 1007;
inline constexpr int kVolumeSliderId = 1008;
inline constexpr int kRepeatButtonId = 1009;
inline constexpr int kShuffleButtonId = 1010;
inline constexpr int kIndicatorId = 1094;

inline constexpr int kRefreshTimer = 700;
inline constexpr int kRefreshPeriodMs = 90;
// While a track plays, the longest wait before the next tick.
inline constexpr int kLongestPlayingPeriodMs = 1000;

// What one step of a slider moves by, from the keyboard or an accessibility client.
inline constexpr double kSeekStepSeconds = 5.0;
inline constexpr double kVolumeStepDecibels = 1.0;

inline constexpr uint32_t kIndicatorOff = 0xFFFFFFFF;  // white
inline constexpr uint32_t kIndicatorOn = 0xFFFF0000;   // red: stop after the current track

class TransportPanel : public kit::Dialog {
    Q_OBJECT
  public:
    // `player` and `skins` must outlive the panel's window. `sendCommand` delivers a command
    // id to the main window.
    TransportPanel(playback::Player& player, const SkinSet& skins,
                   std::function<void(int commandId)> sendCommand);
    ~TransportPanel() override;

    // Copies the Player's state and updates every control (the 90 ms tick).
    void RefreshTick();
    // While the seek slider is dragged: the time and percent of the thumb's place.
    void SeekPreview();
    // Starts or stops the refresh (the seek slider holds it while pressed).
    void ResumeRefresh();
    void PauseRefresh();
    // The owner's sleep and wake: a wake refreshes within 90 ms (unless the seek slider
    // holds the refresh); a sleep stops the ticks until the next wake.
    void WakeRefresh();
    void SleepRefresh();
    // The period of the refresh ticks now; 0 while asleep.
    int refreshPeriodMs() const { return periodMs_; }

    // What the controls need of the panel.
    playback::Player& player() { return player_; }
    void SendMainWindowCommand(int id);
    // The panel keeps the mouse for a gesture begun on one of its controls.
    void CaptureMouse() { capture_ = true; }
    void ReleaseMouse() { capture_ = false; }
    bool HoldsMouse() const { return capture_; }

    // The control with `id` (1000..1010), or null; for tests and the window's own use.
    kit::VirtualWindow* VirtualControl(int id) const;
    const kit::VirtualWindow& root() const { return root_; }
    const kit::VirtualWindowPainter& painter() const { return painter_; }
    // The keyboard: Tab reaches the strip and moves between its buttons and sliders; Space
    // presses a button, Left and Right step a slider. The focused control, or 0.
    int FocusedControlId() const { return focusedId_; }
    void FocusControl(int id);
    // What Space does on control `id`: a button sends its command.
    void PressControl(int id);
    // Moves slider `id` by `steps` steps (negative: back, quieter).
    void StepSlider(int id, int steps);
    // Whether the Repeat or Shuffle toggle is on.
    bool ToggleOn(int id);

    uint32_t IndicatorColor() const { return indicator_.Pixel(0, 0); }
    QRect IndicatorRect() const { return indicatorRect_; }

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnSize(kit::SizeKind kind) override;
    void OnPaint(QPainter& painter) override;
    void OnMouse(const kit::MouseInput& input) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void PlaceControls();
    void PlacePlaybackButtons();
    void ApplyVisibility();
    void SetIndicator(uint32_t argb);
    void SetStatus(int percent, double decibels);
    // Restarts the refresh with `periodMs` unless it already ticks with that period.
    void ArmRefresh(int periodMs);
    void ShowToggle(CommandButton& button, const kit::ButtonSkin& skin, bool on);
    // The next visible control that takes the focus after `id` (0: from the edge) in
    // `direction` (+1 right, -1 left), or 0.
    int NextFocusable(int id, int direction) const;
    void RedrawFocusMark();

    playback::Player& player_;
    const SkinSet& skins_;
    std::function<void(int)> sendCommand_;
    bool capture_ = false;
    bool refreshHeld_ = false;  // the refresh was paused by a press on the seek slider
    int periodMs_ = 0;          // of the running refresh; 0 while it is stopped
    std::string statusShown_;   // the status text as last set, so an unchanged one costs nothing
    int focusedId_ = 0;
    bool chosen_ = false;  // the user gave the strip the focus
    StripAccessibleEcho echo_;

    kit::VirtualWindow root_;
    kit::VirtualWindowPainter painter_;
    kit::StaticText timeText_;
    RepeatButton repeatButton_;
    ShuffleButton shuffleButton_;
    SeekSlider seekSlider_;
    kit::StaticText statusText_;
    VolumeSlider volumeSlider_;
    PauseButton pauseButton_;
    PreviousButton previousButton_;
    NextButton nextButton_;
    PlayButton playButton_;
    StopButton stopButton_;

    int textHeight_ = 35;   // the control row spans y 3 to 38
    int buttonWidth_ = 31;  // each of the five playback buttons
    kit::Bitmap indicator_;
    QRect indicatorRect_;
    QFont labelFont_, timeFont_, statusFont_;
};

}  // namespace skin
