// The transport strip's own controls: seven buttons that send the main window's playback
// commands when released over them, the seek slider and the volume slider. The kit draws
// them and tracks hover, press and drag; these classes add what happens to playback.
//
// Threads: user-interface thread. Player access takes the PlayerLock for one operation and
// never holds it while calling into the kit or the panel.
#pragma once

#include "kit/vwnd_controls.h"

namespace skin {

class TransportPanel;

// The volume slider's scale: slider position 0..1000 against dB. Halving the position
// lowers the volume by 10 dB: 1000 is 0 dB, 500 is -10 dB, 250 is -20 dB, 0 is -150 dB.
int DbToSlider(double decibels);
double SliderToDb(int position);

// A button that sends one command of the main window when the mouse is released over it.
class CommandButton : public kit::IconButton {
  public:
    CommandButton(TransportPanel& panel, int commandId) : panel_(panel), commandId_(commandId) {}
    int commandId() const { return commandId_; }
    // A release over the button (left after a press on it, or right) sends the command.
    void OnMouseUp(QPoint pt) override;

  private:
    TransportPanel& panel_;
    int commandId_;
};

class PauseButton : public CommandButton {
  public:
    explicit PauseButton(TransportPanel& panel);
};
class PreviousButton : public CommandButton {
  public:
    explicit PreviousButton(TransportPanel& panel);
};
class NextButton : public CommandButton {
  public:
    explicit NextButton(TransportPanel& panel);
};
class PlayButton : public CommandButton {
  public:
    explicit PlayButton(TransportPanel& panel);
};
class StopButton : public CommandButton {
  public:
    explicit StopButton(TransportPanel& panel);
};
class RepeatButton : public CommandButton {
  public:
    explicit RepeatButton(TransportPanel& panel);
};
class ShuffleButton : public CommandButton {
  public:
    explicit ShuffleButton(TransportPanel& panel);
};

// Progress in percent (0..100). Holding it pauses the panel's refresh and previews the
// target time; releasing it seeks there.
class SeekSlider : public kit::Slider {
  public:
    explicit SeekSlider(TransportPanel& panel) : panel_(panel) {}
    int OnMouseDown(QPoint pt) override;
    void OnMouseMove(QPoint pt) override;
    void OnMouseUp(QPoint pt) override;
    // Seeks the loaded track to `seconds` (held within the track); nothing without a track.
    void SeekToSeconds(double seconds);

  private:
    TransportPanel& panel_;
};

// Volume on the DbToSlider scale (0..1000). The volume follows the thumb while it is
// dragged; a double click sets 0 dB; a right-button release asks the main window for the
// exact-volume dialog.
class VolumeSlider : public kit::Slider {
  public:
    explicit VolumeSlider(TransportPanel& panel) : panel_(panel) {}
    bool OnMouseDblClick(QPoint pt) override;
    void OnMouseMove(QPoint pt) override;
    void OnMouseUp(QPoint pt) override;
    // Sets the volume to `decibels`, held within the slider's scale (-150..0 dB).
    void SetDecibels(double decibels);

  private:
    void ApplyVolume();
    TransportPanel& panel_;
};

}  // namespace skin
