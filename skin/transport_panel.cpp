#include "skin/transport_panel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "playback/player_lock.h"

namespace skin {

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

constexpr QRgb kBackground = 0xFFFFFFFF;
constexpr QRgb kTextColor = 0xFF000000;
constexpr QRgb kLabelColor = 0xFFFFFFFF;
// Without the theme's images a toggle that is on shows its label in this colour instead.
constexpr QRgb kLabelOnColor = 0xFF101418;
// The smallest font a label or the status text is shrunk to so that it fits its control.
constexpr int kSmallestPixelSize = 6;
constexpr int kTop = 3;
constexpr int kBottom = 38;
constexpr int kMaxTimeText = 64;

// A rectangle from its edges, right and bottom exclusive as window rectangles are given.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

int RightEdge(const QRect& r) {
    return r.x() + r.width();
}

// Truncates toward zero into an int; values beyond an int's range are held at its ends, so
// a nonsense length from a damaged file shows a nonsense time instead of undefined maths.
int TruncateToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// What one refresh needs of the Player, copied under the PlayerLock.
struct PlayerState {
    double position = 0;
    bool paused = false;
    bool loaded = false;
    double length = 0;
    double decibels = 0;
    bool muted = false;
    bool showElapsed = true;
    bool shuffle = false;
    bool repeat = false;
    bool stopAfterCurrent = false;
};

PlayerState CopyState(playback::Player& player) {
    PlayerLockGuard lock(PlayerLock());
    PlayerState s;
    s.position = player.GetPlayPosition();
    s.paused = player.paused();
    s.loaded = player.isLoaded();
    s.length = player.lengthSeconds();
    s.decibels = player.volumeDecibels();
    s.muted = player.muted();
    s.showElapsed = player.showElapsed();
    s.shuffle = player.shuffleOn();
    s.repeat = player.repeatOn();
    s.stopAfterCurrent = player.stopAfterCurrent();
    return s;
}

// `font` made smaller, a pixel at a time, until `text` fits `width` pixels (or the font is
// as small as it goes).
QFont FitFont(QFont font, const QString& text, int width) {
    while (font.pixelSize() > kSmallestPixelSize &&
           QFontMetrics(font).boundingRect(text).width() > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// Formats into `text` (at most kMaxTimeText characters) and returns it.
const char* FormatTime(char (&text)[kMaxTimeText + 1], bool remaining, int minutes, int seconds) {
    std::snprintf(text, sizeof(text), remaining ? "-%02d:%02d" : "%02d:%02d", minutes, seconds);
    return text;
}

// Seconds until `value`, growing, next crosses a whole number.
double UntilNextWhole(double value) {
    const double rest = std::ceil(value) - value;
    return rest > 0 ? rest : 1.0;
}

// When the next refresh is worth making. Stopped or paused, only a command changes what is
// shown, and commands wake the refresh anyway: the plain period. Playing, the time shows
// whole seconds and the slider and the status whole percents, and the track may end.
int NextTickMs(const PlayerState& s) {
    if (!s.loaded || s.paused) return kRefreshPeriodMs;
    const double position = std::max(0.0, s.position);
    // Only the time shown counts: elapsed and remaining cross whole seconds at different
    // moments unless the length is whole.
    const bool remaining = !s.showElapsed && s.length > 0;
    double until = UntilNextWhole(remaining ? std::max(0.0, s.length - position) : position);
    if (s.length > 0) {
        const double percentSeconds = s.length / 100.0;
        until = std::min(until, UntilNextWhole(position / percentSeconds) * percentSeconds);
        if (position < s.length) until = std::min(until, s.length - position);
    }
    // A little after the change, so the tick finds it made.
    const double ms = until * 1000.0 + 5.0;
    return static_cast<int>(std::clamp(ms, static_cast<double>(kRefreshPeriodMs),
                                       static_cast<double>(kLongestPlayingPeriodMs)));
}

}  // namespace

TransportPanel::TransportPanel(playback::Player& player, const SkinSet& skins,
                               std::function<void(int)> sendCommand)
    : player_(player),
      skins_(skins),
      sendCommand_(std::move(sendCommand)),
      repeatButton_(*this),
      shuffleButton_(*this),
      seekSlider_(*this),
      volumeSlider_(*this),
      pauseButton_(*this),
      previousButton_(*this),
      nextButton_(*this),
      playButton_(*this),
      stopButton_(*this) {}

TransportPanel::~TransportPanel() {
    root_.RemoveAllChildren();
}

bool TransportPanel::OnInit() {
    root_.SetRealParent(this, &painter_);
    root_.SetPosition(rect());
    setMouseTracking(true);  // hover frames of the buttons
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab only: a click on a button must leave the keyboard with the playlist.
    setFocusPolicy(Qt::TabFocus);
    InstallTransportAccessibility();

    indicator_ = kit::Bitmap(QImage(3, 3, QImage::Format_ARGB32));
    indicator_.Fill(kIndicatorOff);
    labelFont_ = kit::FontForCellHeight("Arial", 11);
    timeFont_ = kit::FontForCellHeight("Arial", 26);
    statusFont_ = kit::FontForCellHeight("Arial", 12);

    PlaceControls();
    for (kit::VirtualWindow* c : std::initializer_list<kit::VirtualWindow*>{
             &pauseButton_, &previousButton_, &nextButton_, &playButton_, &stopButton_, &timeText_,
             &repeatButton_, &shuffleButton_, &seekSlider_, &statusText_, &volumeSlider_})
        root_.AddChild(c);
    seekSlider_.SetGrayed(true);  // no track yet
    root_.RequestRedraw();
    PlacePlaybackButtons();
    ApplyVisibility();
    ArmRefresh(kRefreshPeriodMs);
    return true;
}

void TransportPanel::PlaceControls() {
    const int L = 0;
    timeText_.SetID(kTimeTextId);
    timeText_.SetPosition(Edges(L + 6, kTop, L + 96, kBottom));
    timeText_.SetFont(timeFont_);
    timeText_.SetAlignment(Qt::AlignCenter);
    timeText_.SetColor(kTextColor);
    timeText_.SetText("00:00");

    // The stop-after-current indicator: 3 by 3 pixels left of the time, centred on its row.
    int timeLeft = timeText_.GetPosition().left();
    indicatorRect_ = Edges(timeLeft - 3, 19, timeLeft, 22);

    struct Button {
        CommandButton* button;
        int id;
        const char* label;
    } buttons[] = {
        {&repeatButton_, kRepeatButtonId, "R"},   {&shuffleButton_, kShuffleButtonId, "S"},
        {&pauseButton_, kPauseButtonId, "PAUSE"}, {&previousButton_, kPreviousButtonId, "<"},
        {&nextButton_, kNextButtonId, ">"},       {&playButton_, kPlayButtonId, "PLAY"},
        {&stopButton_, kStopButtonId, "STOP"},
    };
    repeatButton_.SetPosition(Edges(L + 99, kTop, L + 114, 18));
    shuffleButton_.SetPosition(Edges(L + 99, 23, L + 114, kBottom));
    for (const Button& b : buttons) {
        b.button->SetID(b.id);
        // The labels show when the theme has no image for a button; "PAUSE" in the label
        // font is wider than its button, so a label is made smaller until it fits.
        const int width = b.button == &repeatButton_ || b.button == &shuffleButton_
                              ? repeatButton_.GetPosition().width()
                              : buttonWidth_;
        const QString label = QString::fromLatin1(b.label);
        b.button->SetLabel(b.label, FitFont(labelFont_, label, width - 2), kLabelColor);
    }
    previousButton_.SetIcon(&skins_.previous);
    nextButton_.SetIcon(&skins_.next);
    stopButton_.SetIcon(&skins_.stop);
    // The first refresh picks the images for the Player's state; until then the toggles show
    // their "off" images rather than plain labelled faces, which would flash at start.
    pauseButton_.SetIcon(&skins_.pause);
    playButton_.SetIcon(&skins_.play);
    repeatButton_.SetIcon(&skins_.repeat);
    shuffleButton_.SetIcon(&skins_.shuffle);

    seekSlider_.SetID(kSeekSliderId);
    seekSlider_.SetPosition(Edges(L + 117, kTop, L + 377, kBottom));
    seekSlider_.SetRange(0, 100, 0);
    seekSlider_.SetSliderPosition(0);
    seekSlider_.SetSkin(&skins_.seekSlider);

    statusText_.SetID(kStatusTextId);
    statusText_.SetPosition(Edges(L + 380, kTop, L + 460, kBottom));
    statusText_.SetFont(statusFont_);
    statusText_.SetAlignment(Qt::AlignCenter);
    statusText_.SetColor(kTextColor);
    statusText_.SetText("100% | -150dB");

    volumeSlider_.SetID(kVolumeSliderId);
    volumeSlider_.SetPosition(Edges(L + 463, kTop, L + 555, kBottom));
    volumeSlider_.SetRange(0, 1000, 1000);
    volumeSlider_.SetSliderPosition(1000);
    volumeSlider_.SetSkin(&skins_.volumeSlider);
}

// The five playback buttons keep their distance from the right edge.
void TransportPanel::PlacePlaybackButtons() {
    const int R = width();
    const int W = buttonWidth_;
    pauseButton_.SetPosition(Edges(R - 5 * W - 18, kTop, R - 4 * W - 18, kBottom));
    previousButton_.SetPosition(Edges(R - 4 * W - 15, kTop, R - 3 * W - 15, kBottom));
    nextButton_.SetPosition(Edges(R - 3 * W - 12, kTop, R - 2 * W - 12, kBottom));
    playButton_.SetPosition(Edges(R - 2 * W - 9, kTop, R - W - 9, kBottom));
    stopButton_.SetPosition(Edges(R - W - 6, kTop, R - 6, kBottom));
}

// A narrow window first loses the playback buttons (when they would reach into the volume
// slider), then the volume slider, the status text and the seek slider as its right edge
// passes each of them.
void TransportPanel::ApplyVisibility() {
    const int C = width();
    bool buttons = pauseButton_.GetPosition().left() >= RightEdge(volumeSlider_.GetPosition()) + 2;
    for (kit::VirtualWindow* b : std::initializer_list<kit::VirtualWindow*>{
             &pauseButton_, &previousButton_, &nextButton_, &playButton_, &stopButton_})
        b->SetVisible(buttons);
    for (kit::VirtualWindow* c :
         std::initializer_list<kit::VirtualWindow*>{&volumeSlider_, &statusText_, &seekSlider_})
        c->SetVisible(C >= RightEdge(c->GetPosition()) + 2);
}

void TransportPanel::OnSize(kit::SizeKind) {
    root_.SetPosition(rect());
    PlacePlaybackButtons();
    ApplyVisibility();
}

void TransportPanel::OnDestroy() {
    SleepRefresh();
    root_.RemoveAllChildren();
}

void TransportPanel::OnTimer(int id) {
    if (id == kRefreshTimer) RefreshTick();
}

void TransportPanel::OnPaint(QPainter& painter) {
    painter_.Paint(painter, *this, root_, kBackground);
    painter.drawImage(indicatorRect_, indicator_.image());
    // The focus mark is drawn over the back buffer, never into it: moving the focus only
    // repaints the two controls' places from the buffer.
    kit::VirtualWindow* focused = hasFocus() ? VirtualControl(focusedId_) : nullptr;
    if (focused && focused->IsVisible()) {
        painter.setPen(QPen(QColor(0xFF, 0x8C, 0x00), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(focused->GetPosition().adjusted(0, 0, -1, -1));
    }
}

void TransportPanel::SetIndicator(uint32_t argb) {
    if (indicator_.Pixel(0, 0) == argb) return;
    indicator_.Fill(argb);
    update(indicatorRect_);
}

void TransportPanel::SetStatus(int percent, double decibels) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d%% | %0.2fdB", percent, decibels);
    // Fitting the font lays the text out: only a new text is worth it.
    if (statusShown_ == text) return;
    statusShown_ = text;
    // "100% | -150.00dB" is wider than the box in the status font: such a text is drawn a
    // little smaller rather than cut at both ends.
    const QString shown = QString::fromLatin1(text);
    statusText_.SetFont(FitFont(statusFont_, shown, statusText_.GetPosition().width() - 2));
    statusText_.SetText(text);
}

void TransportPanel::ShowToggle(CommandButton& button, const kit::ButtonSkin& skin, bool on) {
    if (button.GetIcon() == &skin) return;
    // Without the theme's images both states would show the same plain face: the label's
    // colour tells them apart.
    if (!skin.image)
        button.SetLabel(button.GetLabel(), button.GetLabelFont(), on ? kLabelOnColor : kLabelColor);
    button.SetIcon(&skin);
}

void TransportPanel::RefreshTick() {
    PlayerState s = CopyState(player_);
    int percent = 0, minutes = 0, seconds = 0;
    if (s.position > 0) {
        percent = s.length > 0 ? TruncateToInt(s.position / s.length * 100.0) : 0;
        // Past the stated end the remaining time stays at zero instead of going negative.
        double shown = s.showElapsed ? s.position : std::max(0.0, s.length - s.position);
        int whole = TruncateToInt(shown);
        minutes = whole / 60;
        seconds = whole % 60;
    }
    seekSlider_.SetSliderPosition(percent);
    seekSlider_.SetGrayed(!s.loaded);
    char time[kMaxTimeText + 1];
    timeText_.SetText(FormatTime(time, !s.showElapsed, minutes, seconds));
    volumeSlider_.SetSliderPosition(DbToSlider(s.decibels));
    ShowToggle(pauseButton_, s.paused ? skins_.pauseOn : skins_.pause, s.paused);
    ShowToggle(playButton_, s.loaded ? skins_.playOn : skins_.play, s.loaded);
    ShowToggle(shuffleButton_, s.shuffle ? skins_.shuffleOn : skins_.shuffle, s.shuffle);
    ShowToggle(repeatButton_, s.repeat ? skins_.repeatOn : skins_.repeat, s.repeat);
    volumeSlider_.SetGrayed(s.muted);
    SetIndicator(s.stopAfterCurrent ? kIndicatorOn : kIndicatorOff);
    SetStatus(seekSlider_.GetClampedPosition(), s.decibels);
    if (periodMs_ > 0) ArmRefresh(NextTickMs(s));
    echo_.Update(*this, StripShown{timeText_.GetText(), statusShown_, s.decibels, s.loaded,
                                   s.repeat, s.shuffle});
}

void TransportPanel::SeekPreview() {
    double length, decibels;
    {
        PlayerLockGuard lock(PlayerLock());
        length = player_.lengthSeconds();
        decibels = player_.volumeDecibels();
    }
    int q = seekSlider_.GetClampedPosition();
    double target = length / 100.0 * q;
    int minutes = 0, seconds = 0, percent = 0;
    if (target > 0) {
        int whole = TruncateToInt(target);
        minutes = whole / 60;
        seconds = whole % 60;
        percent = TruncateToInt(target / length * 100.0);
    }
    if (!seekSlider_.IsDragging()) seekSlider_.SetSliderPosition(std::clamp(percent, 0, 100));
    char time[kMaxTimeText + 1];
    timeText_.SetText(FormatTime(time, false, minutes, seconds));
    SetStatus(seekSlider_.GetClampedPosition(), decibels);
}

void TransportPanel::ResumeRefresh() {
    refreshHeld_ = false;
    ArmRefresh(kRefreshPeriodMs);
}

void TransportPanel::PauseRefresh() {
    refreshHeld_ = true;
    KillTimer(kRefreshTimer);
    periodMs_ = 0;
}

void TransportPanel::WakeRefresh() {
    // Not longer than the plain period: whatever woke it shows as promptly as it always did.
    if (refreshHeld_ || (periodMs_ > 0 && periodMs_ <= kRefreshPeriodMs)) return;
    const bool asleep = periodMs_ == 0;
    ArmRefresh(kRefreshPeriodMs);
    if (!asleep) return;
    // Shown again after a sleep: up to date at once, and again once the waking event is
    // handled.
    RefreshTick();
    ArmRefresh(kRefreshPeriodMs);
}

void TransportPanel::SleepRefresh() {
    KillTimer(kRefreshTimer);
    periodMs_ = 0;
}

void TransportPanel::ArmRefresh(int periodMs) {
    if (periodMs_ == periodMs && HasTimer(kRefreshTimer)) return;
    periodMs_ = periodMs;
    SetTimer(kRefreshTimer, periodMs);
}

void TransportPanel::SendMainWindowCommand(int id) {
    if (sendCommand_) sendCommand_(id);
}

void TransportPanel::OnMouse(const kit::MouseInput& input) {
    switch (input.action) {
        case kit::MouseAction::Move:
            root_.OnMouseMove(input.pos);
            return;
        case kit::MouseAction::Press:
            if (input.button == Qt::LeftButton && root_.OnMouseDown(input.pos) > 0) CaptureMouse();
            return;
        case kit::MouseAction::Release:
            if (input.button == Qt::RightButton) {
                // Without a gesture the root hands it to the control under the point.
                root_.OnMouseUp(input.pos);
            } else if (input.button == Qt::LeftButton && capture_) {
                root_.OnMouseUp(input.pos);
                ReleaseMouse();
                // A press on the grayed seek slider stopped the refresh; wherever the mouse
                // is let go, the display must not stay frozen.
                if (refreshHeld_) ResumeRefresh();
            }
            return;
        case kit::MouseAction::DoubleClick:
            if (input.button == Qt::LeftButton) root_.OnMouseDblClick(input.pos);
            return;
        case kit::MouseAction::Wheel:
            return;  // the strip has no wheel actions
    }
}

void TransportPanel::leaveEvent(QEvent* event) {
    root_.OnMouseLeave();
    kit::Dialog::leaveEvent(event);
}

// ---- keyboard ---------------------------------------------------------------------------

int TransportPanel::NextFocusable(int id, int direction) const {
    constexpr int kCount = static_cast<int>(std::size(kStripReadingOrder));
    int at = direction > 0 ? -1 : kCount;
    for (int i = 0; i < kCount; ++i)
        if (kStripReadingOrder[i] == id) at = i;
    for (int i = at + direction; i >= 0 && i < kCount; i += direction) {
        const int candidate = kStripReadingOrder[i];
        if (candidate == kTimeTextId || candidate == kStatusTextId) continue;
        kit::VirtualWindow* c = VirtualControl(candidate);
        if (c && c->IsVisible()) return candidate;
    }
    return 0;
}

void TransportPanel::RedrawFocusMark() {
    if (kit::VirtualWindow* c = VirtualControl(focusedId_)) update(c->GetPosition());
}

void TransportPanel::FocusControl(int id) {
    if (!VirtualControl(id) || id == focusedId_) return;
    RedrawFocusMark();
    focusedId_ = id;
    RedrawFocusMark();
    StripAccessibleEcho::FocusMoved(*this, id);
}

void TransportPanel::PressControl(int id) {
    if (auto* button = dynamic_cast<CommandButton*>(VirtualControl(id));
        button && !button->IsGrayed())
        SendMainWindowCommand(button->commandId());
}

void TransportPanel::StepSlider(int id, int steps) {
    if (id == kSeekSliderId && !seekSlider_.GetGrayed()) {
        double position;
        {
            PlayerLockGuard lock(PlayerLock());
            position = std::max(0.0, player_.GetPlayPosition());
        }
        seekSlider_.SeekToSeconds(position + steps * kSeekStepSeconds);
    } else if (id == kVolumeSliderId) {
        double decibels;
        {
            PlayerLockGuard lock(PlayerLock());
            decibels = player_.volumeDecibels();
        }
        volumeSlider_.SetDecibels(decibels + steps * kVolumeStepDecibels);
    }
}

bool TransportPanel::ToggleOn(int id) {
    PlayerLockGuard lock(PlayerLock());
    if (id == kRepeatButtonId) return player_.repeatOn();
    if (id == kShuffleButtonId) return player_.shuffleOn();
    return false;
}

void TransportPanel::keyPressEvent(QKeyEvent* event) {
    // Only keys no action of the main window takes reach here: those stay with the actions.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && event->key() == Qt::Key_Space) {
        PressControl(focusedId_);
    } else if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        StepSlider(focusedId_, event->key() == Qt::Key_Right ? 1 : -1);
    } else {
        kit::Dialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TransportPanel::focusInEvent(QFocusEvent* event) {
    // A window shown or activated with no widget of its choice gives the keyboard to the
    // first in its tab chain, which the strip is: it stays with what followed the strip
    // before the strip took the focus. Only a strip the user tabbed to gets it back.
    if (event->reason() == Qt::ActiveWindowFocusReason && !chosen_) {
        kit::Dialog::focusInEvent(event);
        QWidget::focusNextPrevChild(true);
        return;
    }
    chosen_ = true;
    const bool back = event->reason() == Qt::BacktabFocusReason;
    kit::VirtualWindow* kept = VirtualControl(focusedId_);
    if (event->reason() == Qt::TabFocusReason || back || !kept || !kept->IsVisible()) {
        RedrawFocusMark();
        focusedId_ = NextFocusable(0, back ? -1 : 1);
    }
    RedrawFocusMark();
    kit::Dialog::focusInEvent(event);
    StripAccessibleEcho::FocusMoved(*this, focusedId_);
}

void TransportPanel::focusOutEvent(QFocusEvent* event) {
    // Leaving the window keeps the strip the window's choice; moving within it does not.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        chosen_ = false;
    RedrawFocusMark();
    kit::Dialog::focusOutEvent(event);
}

bool TransportPanel::focusNextPrevChild(bool next) {
    if (hasFocus()) {
        if (const int id = NextFocusable(focusedId_, next ? 1 : -1)) {
            FocusControl(id);
            return true;
        }
    }
    return kit::Dialog::focusNextPrevChild(next);
}

kit::VirtualWindow* TransportPanel::VirtualControl(int id) const {
    for (kit::VirtualWindow* c : root_.GetChildren())
        if (c->GetID() == id) return c;
    return nullptr;
}

}  // namespace skin
