/*
 * Converts volume between slider positions and dB, and turns input on the strip's buttons and
 * sliders into main-window commands and Player calls. Buttons pass their command id to the panel.
 * The seek slider captures the mouse and pauses the panel's refresh on press, previews the target
 * while held, and on release seeks, releases the mouse and resumes refresh. The volume slider sets
 * the Player's volume as its thumb moves. Each Player call takes the PlayerLock for that call
 * alone.
 */
#include "skin/transport_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "playback/player_lock.h"
#include "resources/resource_ids.h"
#include "skin/transport_panel.h"

namespace skin {

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kSilentFraction = 2.9802322387695312e-08;  // 2^-25
constexpr double kSilentDecibels = -150.0;
constexpr int kVolumeSteps = 1000;

// True only when `a` is above `limit` by more than epsilon relative to the larger magnitude, so a
// value equal to the limit up to rounding does not count as above it.
bool Exceeds(double a, double limit) {
    return a - limit > kEpsilon * std::max(std::abs(limit), std::abs(a));
}

}  // namespace

// Position is 1000 × 2^(dB/10), truncated. For -10 dB: 0.5 gives 500. For +3 dB: about 1.995,
// which is held at 1.0 and gives 1000.
int DbToSlider(double decibels) {
    double a = std::pow(2.0, decibels / 10.0);
    if (Exceeds(a, 1.0)) a = 1.0;
    // NaN lands here too: no volume is below silence.
    if (!(a >= 0.0)) a = 0.0;
    return static_cast<int>(a * kVolumeSteps);
}

// The inverse is 10 × log2(position/1000). For 250: 0.25 gives -20 dB. For 1: 0.001 gives about
// -99.66 dB. For 0: not above 2^-25, so the result is the -150 dB floor.
double SliderToDb(int position) {
    double b = static_cast<double>(position) / kVolumeSteps;
    if (Exceeds(b, kSilentFraction)) return 10.0 * std::log(b) / std::log(2.0);
    return kSilentDecibels;
}

// ---- buttons ----------------------------------------------------------------------------

void CommandButton::OnMouseUp(QPoint pt) {
    // The button has the gesture even when the mouse left it; only a release over it acts.
    if (GetPosition().contains(pt)) panel_.SendMainWindowCommand(commandId_);
    kit::IconButton::OnMouseUp(pt);
}

PauseButton::PauseButton(TransportPanel& panel) : CommandButton(panel, res::kCmdPause) {}
PreviousButton::PreviousButton(TransportPanel& panel) : CommandButton(panel, res::kCmdPrevious) {}
NextButton::NextButton(TransportPanel& panel) : CommandButton(panel, res::kCmdNext) {}
PlayButton::PlayButton(TransportPanel& panel) : CommandButton(panel, res::kCmdPlay) {}
StopButton::StopButton(TransportPanel& panel) : CommandButton(panel, res::kCmdStop) {}
RepeatButton::RepeatButton(TransportPanel& panel) : CommandButton(panel, res::kCmdRepeat) {}
ShuffleButton::ShuffleButton(TransportPanel& panel) : CommandButton(panel, res::kCmdShuffle) {}

// ---- seek slider ------------------------------------------------------------------------

int SeekSlider::OnMouseDown(QPoint pt) {
    panel_.CaptureMouse();
    panel_.PauseRefresh();
    return kit::Slider::OnMouseDown(pt);
}

void SeekSlider::OnMouseMove(QPoint pt) {
    if (!panel_.HoldsMouse()) return;
    kit::Slider::OnMouseMove(pt);
    panel_.SeekPreview();
}

void SeekSlider::OnMouseUp(QPoint pt) {
    // A grayed slider was never dragging, so there is no drag to finish.
    if (!GetGrayed()) FinishDrag(pt);
    double length;
    {
        PlayerLockGuard lock(PlayerLock());
        length = panel_.player().lengthSeconds();
    }
    // The lock is released before this kit call. For example, 50 percent of a 240 s track seeks to
    // 120 s.
    int percent = GetClampedPosition();
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& player = panel_.player();
        if (player.isLoaded()) player.SeekTo(percent * (length / 100.0));
    }
    panel_.ReleaseMouse();
    panel_.ResumeRefresh();
}

void SeekSlider::SeekToSeconds(double seconds) {
    // NaN fails x == x, so a NaN request is ignored.
    if (!(seconds == seconds)) return;
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& player = panel_.player();
        if (!player.isLoaded()) return;
        const double length = player.lengthSeconds();
        // A track of unknown length takes any time from its start on.
        player.SeekTo(length > 0 ? std::clamp(seconds, 0.0, length) : std::max(0.0, seconds));
    }
    // This runs after the lock is released, because the refresh reads the Player under the lock
    // again.
    panel_.WakeRefresh();
}

// ---- volume slider ----------------------------------------------------------------------

void VolumeSlider::ApplyVolume() {
    double decibels = SliderToDb(GetClampedPosition());
    PlayerLockGuard lock(PlayerLock());
    panel_.player().SetVolumeDecibels(decibels);
}

void VolumeSlider::OnMouseMove(QPoint pt) {
    kit::Slider::OnMouseMove(pt);
    // Applies the volume only during a drag; a plain hover only moves the kit's state.
    if (panel_.HoldsMouse()) ApplyVolume();
}

void VolumeSlider::OnMouseUp(QPoint pt) {
    if (!GetGrayed()) FinishDrag(pt);
    // The panel lets go of the mouse only after passing a left release on; a right release
    // comes without it.
    if (panel_.HoldsMouse())
        ApplyVolume();
    else
        panel_.SendMainWindowCommand(res::kCmdExactVolume);
}

void VolumeSlider::SetDecibels(double decibels) {
    if (!(decibels == decibels)) return;
    {
        PlayerLockGuard lock(PlayerLock());
        panel_.player().SetVolumeDecibels(std::clamp(decibels, kSilentDecibels, 0.0));
    }
    panel_.WakeRefresh();
}

bool VolumeSlider::OnMouseDblClick(QPoint pt) {
    // Resets to 0 dB only when the kit handled the double click.
    if (!kit::Slider::OnMouseDblClick(pt)) return false;
    PlayerLockGuard lock(PlayerLock());
    panel_.player().SetVolumeDecibels(0.0);
    return true;
}

}  // namespace skin
